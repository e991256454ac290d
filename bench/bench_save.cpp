// The save path without widgets, from a reader packet to the commit, on a plant database that
// db/create-plant.sh built (--demo, optionally --history-days). Adds N unclassified carcasses to
// today's first lot of company 1 with a weighing each, then reads and saves half A and half B of
// every one as the serial reader and the automatic save do. Prints the median and the 99th
// percentile of the time per save, the statements per save and the peak memory of the process.
//
//   bench_save DBNAME [N]      (libpq environment: PGHOST, PGPORT, PGUSER/PGPASSWORD of a
//                               superuser for the set-up; KOLMA_DEMO_PASSWORD for "operador")
#include "data/Connection.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/input/IdentificationText.h"
#include "station/input/ReaderPacket.h"
#include "station/workstation/StationUi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <sys/resource.h>

namespace {
// The screen as the save sees it: the badge field holds the packet, nothing is shown.
class TelaSemJanela : public StationUi, public TelaGravacao {
public:
    QString perguntarPorta(const QString&) override { return QStringLiteral("PRN"); }
    void aviso(const QString& texto, int) override { mensagens << texto; }
    void avisoFixo(const QString& texto, int) override { mensagens << texto; }
    QString textoCracha() const override { return cracha; }
    void limparCracha() override { cracha.clear(); }
    void focarCracha() override {}
    bool painelIdadeVisivel() const override { return idade; }
    bool campoEnderecoVisivel() const override { return false; }
    QString textoEndereco() const override { return {}; }
    bool painelOcorrenciasVisivel() const override { return false; }
    void alerta(const QString& texto, int) override { mensagens << texto; }
    void limparLeitorUSB() override {}
    void resetarTela() override { cracha.clear(); }

    QString cracha;
    bool idade = false;
    QStringList mensagens;
};

QString connInfo(const QString& banco)
{
    QString info = QStringLiteral("dbname=") + banco;
    if (!qEnvironmentVariable("PGHOST").isEmpty())
        info += QStringLiteral(" host=") + qEnvironmentVariable("PGHOST");
    if (!qEnvironmentVariable("PGPORT").isEmpty())
        info += QStringLiteral(" port=") + qEnvironmentVariable("PGPORT");
    return info;
}

double percentil(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const qsizetype i = qBound<qsizetype>(0, qsizetype(p * double(v.size() - 1) + 0.5), v.size() - 1);
    return v.at(i);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: bench_save DBNAME [N]\n";
        return 2;
    }
    const QString banco = QString::fromLocal8Bit(argv[1]);
    const int n = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300;

    try {
        // Set-up as the plant's owner: N carcasses of today in lot 1, each with a weighing.
        Connection admin(QStringLiteral("bench_admin"));
        admin.setDatabase(connInfo(banco));
        admin.setUserName(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
        admin.setPassword(qEnvironmentVariable("PGPASSWORD"));
        admin.open();
        const auto exec = [&admin](const QString& sql) { Query(admin, sql).exec(); };
        exec(QStringLiteral("SELECT kolma.configurar_banco()"));
        const qlonglong registros = Query(admin, QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate")).scalar().toLongLong();
        exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 0, "
                            "utiliza_apontamento_ocorrencia = 0 WHERE codigo_empresa = 1"));
        exec(QStringLiteral("DELETE FROM kolma_pec.registro_abate WHERE data_abate = CURRENT_DATE AND codigo_empresa = 1 "
                            "AND cracha LIKE '5%'"));
        exec(QStringLiteral(
            "INSERT INTO kolma_pec.registro_abate (id_registro_abate, codigo_empresa, data_abate, id_lote_abate, "
            "sequencia_abate, cracha, sexo, id_raca, id_dia, id_especie, id_idade, procedencia_final, procedencia_final_b, "
            "classificado, classificado_banda_b) "
            "SELECT m.id + k, 1, CURRENT_DATE, 1, 5000 + k, (5000 + k)::text || '/' || (5000 + k), 'M', 2, 0, 1, 2, 1, 1, 0, 0 "
            "FROM generate_series(1, %1) k, (SELECT max(id_registro_abate) id FROM kolma_pec.registro_abate) m")
                 .arg(n));
        exec(QStringLiteral("INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, codigo_empresa, "
                            "data_abate, nome_terminal, local_pesagem_dif, peso1, peso2) "
                            "SELECT m.id + k, 1, 1, CURRENT_DATE, 'BALANCA01', 'A', 130, 128 "
                            "FROM generate_series(1, %1) k, (SELECT max(id_carcaca_pesagem) id FROM kolma_pec.carcaca_pesagem) m")
                 .arg(n));
        // Weighings of the lot that wait for their second half would hold every half B back.
        exec(QStringLiteral("UPDATE kolma_pec.carcaca_pesagem SET peso2 = peso1 WHERE id_lote_abate = 1 AND "
                            "COALESCE(peso2, 0) = 0"));
        exec(QStringLiteral("ANALYZE kolma_pec.registro_abate"));
        exec(QStringLiteral("ANALYZE kolma_pec.carcaca_pesagem"));
        admin.close();

        // The station's session, as the module opens it.
        qputenv("ClientName", "ESTACAO01");
        TGlobal_Library library;
        Global_Library = &library;
        Connection& c = library.DBXConnection;
        c.setDatabase(connInfo(banco));
        c.setUserName(QStringLiteral("operador"));
        c.setPassword(qEnvironmentVariable("KOLMA_DEMO_PASSWORD"));
        c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        c.open();

        TelaSemJanela tela;
        EstacaoClassificacao e(c, tela);
        e.criar();
        e.prepararInicio();
        e.lerDataAbate();
        e.abrirLinhaProducao();
        e.lerTipoSequenciaAbate();
        e.abrirParametros();
        e.lerUltimoCracha();
        e.carregarPadroesUltimaClassificacao();
        e.progresso.AtualizaListasClassificacao();
        tela.idade = e.Q_Parametros.informarIdade();
        GravacaoClassificacao gravacao(e, tela, tela);

        const IdentificationText::Format formato =
            IdentificationText::format(e.Q_Parametros.metodoIdentificaAnimalAbate());
        const QString data = e.dataAbate().toString(QStringLiteral("ddMMyyyy"));
        QList<double> tempos;
        QList<double> comandos;
        int recusas = 0;
        for (int k = 1; k <= n; ++k) {
            for (const char* banda : {"A", "B"}) {
                const QString pacote = QString::number(5000 + k) + data + QLatin1String(banda);
                const qint64 antes = c.statementCount();
                tela.mensagens.clear();
                QElapsedTimer relogio;
                relogio.start();
                // The packet's badge, the lookup, then the save at once (automatic mode).
                const ReaderPacket lido = ReaderPacket::decide(pacote, formato, e.dataAbate());
                tela.cracha = lido.kept;
                e.vBanda = lido.fields.banda;
                if (e.AbreRegistroAbate(IdentificationText::lookupKey(lido.fields.badge, formato), e.vBanda)) {
                    e.registro.editar();
                    gravacao.B_GravaClick();
                }
                tempos << double(relogio.nsecsElapsed()) / 1e6;
                comandos << double(c.statementCount() - antes);
                if (!tela.mensagens.isEmpty()) {
                    ++recusas;
                    if (recusas <= 3)
                        out << "refused " << pacote << ": " << tela.mensagens.join(QStringLiteral(" / ")) << "\n";
                }
            }
        }
        rusage uso{};
        getrusage(RUSAGE_SELF, &uso);
        out << "database " << banco << ": " << registros << " slaughter records before the run\n";
        out << "saves: " << tempos.size() << " (" << recusas << " refused)\n";
        out << QStringLiteral("time per save (packet to commit): median %1 ms, p99 %2 ms\n")
                   .arg(percentil(tempos, 0.5), 0, 'f', 2)
                   .arg(percentil(tempos, 0.99), 0, 'f', 2);
        out << QStringLiteral("statements per save: median %1, max %2\n")
                   .arg(percentil(comandos, 0.5), 0, 'f', 0)
                   .arg(percentil(comandos, 1.0), 0, 'f', 0);
        out << "peak memory (max RSS): " << uso.ru_maxrss / 1024 << " MiB\n";
        Global_Library = nullptr;
        return recusas == 0 ? 0 : 1;
    } catch (const std::exception& erro) {
        out << "bench_save: " << erro.what() << "\n";
        return 1;
    }
}
