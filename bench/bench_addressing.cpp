// The addressing statements on a plant database that db/create-plant.sh built (--demo,
// optionally --history-days): the address list, the chamber panel, the blocked-address,
// position and product checks, the reservation (chamber lock, position and capacity) before a
// record is written, the chamber destination check and the reasons dialog's reads. Each runs
// R times warm on company 1's today; prints the median and the 99th percentile per statement.
//
//   bench_addressing DBNAME [R]   (libpq environment: PGHOST, PGPORT, PGUSER/PGPASSWORD)
//
// The numbers measured are in bench/README-addressing.md.
#include "PlantaBench.h"
#include "addressing/DestinoCamara.h"
#include "addressing/Enderecamento.h"
#include "addressing/MotivosDesclassificacao.h"
#include "addressing/TelaEnderecamento.h"
#include "data/Connection.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// Stands in for the station screen so that the addressing steps run without a window or an
// operator. Messages are dropped, which means a check that refuses is not reported here: its time
// counts like that of one that passes.
class TelaMuda : public TelaEnderecamento {
public:
    void avisoPainel(const QString&) override {}
    void avisoRotulo(const QString&) override {}
    void alerta(const QString&, int) override {}
    // Answers no at once, so a case that asks a question never waits for input.
    bool confirmar(const QString&) override { return false; }
    void erro(const QString&) override {}
    bool motivosDesclassificacao(MotivosDesclassificacao&) override { return false; }
    // Visible although the text is empty. The screen in bench_save.cpp differs: there an empty
    // address hides both the field and the list.
    bool campoEnderecoVisivel() const override { return true; }
    QString textoEndereco() const override { return {}; }
    bool listaEnderecoVisivel() const override { return true; }
    void focarCampoEndereco() override {}
    void focarListaEndereco() override {}
};

} // namespace

// Opens one session, warms up and times each case in turn, and prints a line per case. Exits with
// 2 when the database name is missing, 1 on an exception and 0 otherwise.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: bench_addressing DBNAME [R]\n";
        return 2;
    }
    const QString banco = QString::fromLocal8Bit(argv[1]);
    // Text that is not a number becomes 0; the timed loop then does not run and both figures print
    // as 0.00.
    const int r = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    try {
        Connection c(QStringLiteral("bench"));
        c.setDatabase(PlantaBench::connInfo(banco));
        c.setUserName(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
        c.setPassword(qEnvironmentVariable("PGPASSWORD"));
        c.open();
        // As a station session: search path, date style, no parallel workers.
        Query(c, QStringLiteral("SELECT kolma.set_nls_parameters()")).exec();
        // The server's date, not this machine's, so the cases ask for the same day that the SQL
        // calls CURRENT_DATE.
        const QDate hoje = Query(c, QStringLiteral("SELECT CURRENT_DATE")).scalar().toDate();
        const qlonglong registros =
            Query(c, QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate")).scalar().toLongLong();
        out << "plant " << banco << ": " << registros << " slaughter records; " << r << " runs each\n";

        TelaMuda tela;
        Enderecamento end(c, tela);
        // The half used here, 5 and A, is also the one in the reservation and destination cases.
        ContextoMotivos contexto{1, QStringLiteral("UE"), QStringLiteral("UE"), hoje, 1,
                                 5, QStringLiteral("A")};
        MotivosDesclassificacao motivos(c, contexto);
        // The closures capture by reference and share one session, one Enderecamento and one
        // reasons object, so they must run inside this scope. They run in the order listed.
        const QList<std::pair<QString, std::function<void()>>> casos{
            {QStringLiteral("address list (Q_Endereco)"), [&] { end.abrirEnderecos(1, hoje); }},
            {QStringLiteral("chamber panel (Q_Camara)"), [&] { end.atualizarPainelCamara(1, hoje, 1); }},
            {QStringLiteral("blocked address"), [&] { end.F_ValidaEnderecamentoBloqueado(10); }},
            {QStringLiteral("position, classified before weighing (mode 0)"),
             [&] { end.lerPosicao(1, 1, 0); }},
            {QStringLiteral("position, weighed first (mode 1, label positions)"),
             [&] { end.lerPosicao(1, 1, 1); }},
            {QStringLiteral("product and mixing"), [&] { end.F_ValidaEndereco(1, 8); }},
            {QStringLiteral("reservation (lock, position, mixing, capacity; rolled back)"),
             [&] {
                 Enderecamento::Reservando reserva;
                 reserva.idEndereco = 1;
                 reserva.dataAbate = hoje;
                 reserva.utilizaDesclassificacaoBanda = 1;
                 reserva.validaPosicao = true;
                 reserva.idEspecieGado = 1;
                 reserva.metade = {5, QStringLiteral("A")};
                 // The transaction is rolled back so that no run uses up room and each of the R
                 // repetitions meets the same state; it also lets go of the locks taken. Its begin
                 // and rollback are inside the timed call, so the figure includes them.
                 c.beginTransaction();
                 end.reservar(reserva);
                 c.rollback();
             }},
            {QStringLiteral("chamber destination check"),
             [&] {
                 DestinoCamara::avaliar(c, {hoje, 1, 5, QStringLiteral("A")});
             }},
            {QStringLiteral("reasons dialog reads (Q_Motivo, Q_RegistrosCamara)"), [&] { motivos.abrir(); }},
        };
        for (const auto& [nome, caso] : casos) {
            // Five untimed calls first, so that the one-time costs of a statement's first use stay
            // out of the figures.
            for (int i = 0; i < 5; ++i)
                caso();
            QList<double> tempos;
            QElapsedTimer t;
            for (int i = 0; i < r; ++i) {
                t.start();
                caso();
                // Nanoseconds to milliseconds: 1,500,000 becomes 1.5.
                tempos << double(t.nsecsElapsed()) / 1e6;
            }
            // The width of -52 pads the name on the right to line up the columns. A longer name,
            // such as the reservation's, is not cut and pushes its figures to the right.
            out << QStringLiteral("  %1  median %2 ms  p99 %3 ms\n")
                       .arg(nome, -52)
                       .arg(PlantaBench::percentil(tempos, 0.5), 0, 'f', 2)
                       .arg(PlantaBench::percentil(tempos, 0.99), 0, 'f', 2);
            // Shows each line as soon as its case is done, while the later ones still run.
            out.flush();
        }
    } catch (const std::exception& erro) {
        // One failing case ends the whole run: the lines printed before it stay, and the cases
        // after it are not measured.
        out << "error: " << erro.what() << "\n";
        return 1;
    }
    return 0;
}
