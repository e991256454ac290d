// The save path without widgets, from a reader packet to the last label byte on the printer
// ports, on a plant database that db/create-plant.sh built (--demo, optionally --history-days).
// Adds carcasses to today's first lot of company 1 with a weighing each, then reads and saves
// half A and half B of each as the serial reader and the automatic save do, printing the labels
// of each half on ESTACAO01's printers (LPT1 and LPT2 mapped to files of a temporary folder).
//
//   bench_save DBNAME [N] [--end-of-day]
//       one station, N carcasses (default 300): time per save (packet to commit), statements per
//       save, one round trip and the ratio of the save to its floor (statements x round trip),
//       the label job (commit to the last label byte) and packet to the last label byte, the
//       list refresh after each save, the 5-second refresh of "Carcaças Classificadas" timed on
//       its own, peak memory.
//   bench_save DBNAME --stations K [--seconds S] [--end-of-day]
//       K stations, one process each, each saving one half per second for S seconds (default 60)
//       on different carcasses of the same lot, started a 1/K second apart: time per save to the
//       commit and to the last label byte (each station's first half A and B, whose statements a
//       new session prepares, reported apart), and whether every weighing was linked once.
//   --as-demo runs the plant as the demo does (cold-chamber addressing into an address of the
//   bench's own, occurrences on, the chamber destination check off); without it company 1 saves
//   with addressing and occurrences switched off. The half order is off in both.
//   --end-of-day adds, once, 2,500 records of today to company 1 and 1,000 to company 2, the first
//   half of each classified and weighed except the last 50 classified.
//
// libpq environment: PGHOST, PGPORT, PGUSER/PGPASSWORD of a superuser for the set-up;
// KOLMA_DEMO_PASSWORD for "operador" (the station's login). The installation settings file of
// $KOLMA_SETTINGS, when there is one, is copied with [ports] LPT1 and LPT2 replaced.
#include "PlantaBench.h"
#include "addressing/Enderecamento.h"
#include "addressing/EnderecamentoGravacao.h"
#include "addressing/TelaEnderecamento.h"
#include "data/Connection.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "labels/ImpressaoEtiquetasEstacao.h"
#include "platform/InstallationSettings.h"
#include "platform/PrinterPorts.h"
#include "station/input/IdentificationText.h"
#include "station/input/ReaderPacket.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/save/RastreabilidadeGravacao.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "station/workstation/StationUi.h"
#include "trace/EnvioEcoTrace.h"
#include "trace/EnvioEmSegundoPlano.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>

namespace {
// The screen as the save sees it: the badge field holds the packet, nothing is shown. On the
// plant as the demo runs it the address field shows the bench's address and the occurrence panel
// is there (empty); a question counts as a message.
class TelaSemJanela : public StationUi, public TelaGravacao, public TelaEnderecamento {
public:
    QString perguntarPorta(const QString&) override { return QStringLiteral("PRN"); }
    void aviso(const QString& texto, int) override { mensagens << texto; }
    void avisoFixo(const QString& texto, int) override { mensagens << texto; }
    QString textoCracha() const override { return cracha; }
    void limparCracha() override { cracha.clear(); }
    void focarCracha() override {}
    bool painelIdadeVisivel() const override { return idade; }
    bool campoEnderecoVisivel() const override { return !endereco.isEmpty(); }
    QString textoEndereco() const override { return endereco; }
    bool painelOcorrenciasVisivel() const override { return !endereco.isEmpty(); }
    void alerta(const QString& texto, int) override { mensagens << texto; }
    void limparLeitorUSB() override {}
    void resetarTela() override { cracha.clear(); }
    void avisoPainel(const QString& texto) override { mensagens << texto; }
    void avisoRotulo(const QString& texto) override { mensagens << texto; }
    bool confirmar(const QString& pergunta) override
    {
        mensagens << pergunta;
        return false;
    }
    void erro(const QString& texto) override { mensagens << texto; }
    bool motivosDesclassificacao(MotivosDesclassificacao&) override { return false; }
    bool listaEnderecoVisivel() const override { return !endereco.isEmpty(); }
    void focarCampoEndereco() override {}
    void focarListaEndereco() override {}

    QString cracha;
    QString endereco; // empty: no addressing at this station
    bool idade = false;
    QStringList mensagens;
};

// The station's printer ports as the installation settings map them, telling when a port has
// taken a label's bytes.
class PortasCronometradas : public PrinterPorts {
public:
    std::function<void(const QString& porta, qsizetype bytes)> escreveu;

    std::unique_ptr<PrinterPort> bind(const QString& portName) override;
};

class PortaCronometrada : public PrinterPort {
public:
    PortaCronometrada(std::unique_ptr<PrinterPort> porta, QString nome, PortasCronometradas& portas)
        : m_porta(std::move(porta)), m_nome(std::move(nome)), m_portas(portas)
    {
    }
    void open() override { m_porta->open(); }
    void write(const QByteArray& bytes) override
    {
        m_porta->write(bytes);
        if (m_portas.escreveu)
            m_portas.escreveu(m_nome, bytes.size());
    }
    void close() override { m_porta->close(); }
    bool isOpen() const override { return m_porta->isOpen(); }

private:
    std::unique_ptr<PrinterPort> m_porta;
    QString m_nome;
    PortasCronometradas& m_portas;
};

std::unique_ptr<PrinterPort> PortasCronometradas::bind(const QString& portName)
{
    return std::make_unique<PortaCronometrada>(PrinterPorts::bind(portName), portName.trimmed(), *this);
}

// One station: the module's session, the station's data steps and its printing plan, as the
// screen's start-up runs them. LPT1 and LPT2 write to files of its own temporary folder.
struct Estacao {
    QTemporaryDir pasta;
    TGlobal_Library library;
    TelaSemJanela tela;
    std::unique_ptr<EstacaoClassificacao> e;
    std::unique_ptr<GravacaoClassificacao> gravacao;
    std::unique_ptr<ImpressaoEtiquetasEstacao> etiquetas;
    std::unique_ptr<Enderecamento> enderecamento;
    std::unique_ptr<EnderecamentoGravacao> enderecamentoGravacao;
    // With --handoff: the save queues its requests and checks them after the commit, as the
    // screen wires it; the sender runs on its own thread and sessions, as at a station.
    std::unique_ptr<RastreabilidadeGravacao> rastreabilidade;
    std::unique_ptr<EnvioEmSegundoPlano> remetente;
    std::function<void()> aposCommit;
    IdentificationText::Format formato = IdentificationText::Format::LabelBarcode;
    QString data;
    QElapsedTimer relogio;                // from the packet
    qint64 commitNs = -1;                 // when the save's commit ended
    qint64 ultimoByteNs = -1;             // when a port took the save's last label
    qint64 comandosUltimoByte = 0;        // statements sent by then
    int etiquetasGravacao = 0;            // labels of the save
    QMap<QString, qint64> etiquetasPorta; // labels and bytes per port, whole run
    QMap<QString, qint64> bytesPorta;

    Estacao(const QString& banco, bool comoDemo, const QString& urlServico = {})
    {
        qputenv("ClientName", "ESTACAO01");
        mapearPortas();
        Global_Library = &library;
        Connection& c = library.DBXConnection;
        c.setDatabase(PlantaBench::connInfo(banco));
        c.setUserName(QStringLiteral("operador"));
        c.setPassword(qEnvironmentVariable("KOLMA_DEMO_PASSWORD"));
        c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        c.open();
        e = std::make_unique<EstacaoClassificacao>(c, tela);
        e->criar();
        e->prepararInicio();
        e->lerDataAbate();
        e->abrirLinhaProducao();
        e->lerTipoSequenciaAbate();
        e->abrirParametros();
        e->lerUltimoCracha();
        e->carregarPadroesUltimaClassificacao();
        e->configurarPortasImpressora();
        e->progresso.AtualizaListasClassificacao();
        tela.idade = e->Q_Parametros.informarIdade();
        gravacao = std::make_unique<GravacaoClassificacao>(*e, tela, tela);
        if (comoDemo) {
            // The address steps as the station screen wires them, the field on the bench's address.
            enderecamento = std::make_unique<Enderecamento>(c, tela);
            enderecamentoGravacao =
                std::make_unique<EnderecamentoGravacao>(*e, *gravacao, *enderecamento, tela);
            enderecamento->abrirEnderecos(e->empresa(), e->dataAbate());
            if (!enderecamento->Q_Endereco.localizar(QStringLiteral("DESCRICAO"),
                                                     PlantaBench::kEnderecoBench))
                throw std::runtime_error("the bench's address is not in the station's address list");
            tela.endereco = PlantaBench::kEnderecoBench;
            enderecamentoGravacao->atualizaPainelCamara();
        }

        // The labels after each save, as the screen wires them (no progress gauge here).
        auto portas = std::make_unique<PortasCronometradas>();
        portas->escreveu = [this](const QString& porta, qsizetype bytes) {
            ultimoByteNs = relogio.nsecsElapsed();
            comandosUltimoByte = conexao().statementCount();
            ++etiquetasGravacao;
            ++etiquetasPorta[porta];
            bytesPorta[porta] += bytes;
        };
        etiquetas = std::make_unique<ImpressaoEtiquetasEstacao>(e->conexao());
        etiquetas->setPortas(std::move(portas));
        etiquetas->mostrarMensagem = [this](const QString& texto, int tamanho) {
            tela.alerta(texto, tamanho);
        };
        gravacao->imprimeEtiquetas = [this](const QString& banda, const QString& cracha) {
            etiquetas->imprimirAposGravacao(e->Q_Parametros, banda, cracha);
        };
        etiquetas->ConfigurarImpressaoEtiquetas(e->Q_Parametros, e->dataAbate(),
                                                e->cdsParametroBalanca.porta1(),
                                                e->cdsParametroBalanca.porta2());
        formato = IdentificationText::format(e->Q_Parametros.metodoIdentificaAnimalAbate());
        data = e->dataAbate().toString(QStringLiteral("ddMMyyyy"));
        if (!urlServico.isEmpty()) {
            rastreabilidade =
                std::make_unique<RastreabilidadeGravacao>(*gravacao, *e, std::make_unique<EnvioEcoTrace>());
            rastreabilidade->abrirTestaMetodo();
            aposCommit = gravacao->enviaRastreabilidade;
            RemetenteRastreabilidade::Configuracao configuracao;
            configuracao.login = c.login();
            configuracao.estacao = QStringLiteral("ESTACAO01");
            remetente = std::make_unique<EnvioEmSegundoPlano>(
                configuracao, [] { return std::make_unique<EnvioEcoTrace>(); });
            rastreabilidade->acordarRemetente = [this] { remetente->acordar(); };
            remetente->iniciar();
        }
    }
    ~Estacao()
    {
        remetente.reset();
        rastreabilidade.reset();
        Global_Library = nullptr;
    }
    Connection& conexao() { return library.DBXConnection; }

    // The installation settings of this process: those in force, with LPT1 and LPT2 on files.
    void mapearPortas()
    {
        if (!pasta.isValid())
            throw std::runtime_error("no temporary folder for the printer ports");
        const QString arquivo = pasta.filePath(QStringLiteral("station.ini"));
        QSettings ini(arquivo, QSettings::IniFormat);
        // Every key in force, the files that win last.
        const QStringList atuais = InstallationSettings::filePaths();
        for (auto atual = atuais.crbegin(); atual != atuais.crend(); ++atual) {
            if (!QFile::exists(*atual))
                continue;
            const QSettings fonte(*atual, QSettings::IniFormat);
            for (const QString& chave : fonte.allKeys())
                ini.setValue(chave, fonte.value(chave));
        }
        for (const char* porta : {"LPT1", "LPT2"})
            ini.setValue(QStringLiteral("ports/") + QLatin1String(porta),
                         pasta.filePath(QLatin1String(porta) + QStringLiteral(".prn")));
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw std::runtime_error("cannot write the printer ports' settings");
        QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("KOLMA_SETTINGS", QFile::encodeName(arquivo));
    }

    struct Medida {
        double commitMs = 0;         // packet to commit
        double ultimoByteMs = 0;     // packet to the last label byte on a port
        double totalMs = 0;          // packet to the end of the save (labels registered)
        qint64 comandos = 0;         // statements up to the commit
        qint64 comandosEtiqueta = 0; // statements from the commit to the last label byte
        int etiquetas = 0;           // labels the ports took
        bool recusada = false;
        double etiquetaMs() const { return ultimoByteMs - commitMs; } // the label job, commit to last byte
    };

    // One reader packet, the lookup and the automatic save.
    Medida salvar(int carcaca, const char* banda)
    {
        const QString pacote =
            QString::number(PlantaBench::kPrimeiroCracha + carcaca) + data + QLatin1String(banda);
        Connection& c = conexao();
        const qint64 antes = c.statementCount();
        qint64 comandos = -1;
        tela.mensagens.clear();
        // The hand-off to the traceability service is the first step after the commit.
        gravacao->enviaRastreabilidade = [&] {
            commitNs = relogio.nsecsElapsed();
            comandos = c.statementCount() - antes;
            if (aposCommit)
                aposCommit();
        };
        commitNs = -1;
        ultimoByteNs = -1;
        etiquetasGravacao = 0;
        relogio.start();
        const ReaderPacket lido = ReaderPacket::decide(pacote, formato, e->dataAbate());
        tela.cracha = lido.kept;
        e->vBanda = lido.fields.banda;
        if (e->AbreRegistroAbate(IdentificationText::lookupKey(lido.fields.badge, formato), e->vBanda)) {
            e->registro.editar();
            gravacao->B_GravaClick();
        }
        Medida m;
        m.totalMs = double(relogio.nsecsElapsed()) / 1e6;
        m.commitMs = commitNs < 0 ? m.totalMs : double(commitNs) / 1e6;
        m.ultimoByteMs = ultimoByteNs < 0 ? m.totalMs : double(ultimoByteNs) / 1e6;
        m.comandos = comandos < 0 ? c.statementCount() - antes : comandos;
        if (ultimoByteNs >= 0)
            m.comandosEtiqueta = comandosUltimoByte - antes - m.comandos;
        m.etiquetas = etiquetasGravacao;
        m.recusada = !tela.mensagens.isEmpty() || commitNs < 0 || ultimoByteNs < 0;
        if (m.recusada && tela.mensagens.isEmpty())
            tela.mensagens << (commitNs < 0 ? QStringLiteral("no commit") : QStringLiteral("no label"));
        return m;
    }
};

int umaEstacao(const QString& banco, int n, bool fimDoDia, bool comoDemo, const QString& urlServico,
               QTextStream& out)
{
    PlantaBench::preparar(banco, n, fimDoDia, comoDemo, out, urlServico);
    Estacao estacao(banco, comoDemo, urlServico);
    Connection& c = estacao.conexao();

    // One round trip: a prepared statement that does nothing.
    QList<double> idas;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        Query(c, QStringLiteral("SELECT 1")).exec();
        idas << double(t.nsecsElapsed()) / 1e6;
    }

    // One write transaction of one row (an audit row): three round trips and the server's flush of
    // its log to disk at the commit, which every save pays once.
    QList<double> escritas;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        c.beginTransaction();
        Query(c, QStringLiteral(
                     "INSERT INTO KOLMA.LOG_KOLMA (USUARIO, DATA, FORM, ACTION, OBSERVACAO) "
                     "VALUES (USER, date_trunc('second', LOCALTIMESTAMP), 'bench_save', 'BENCH', NULL)"))
            .exec();
        c.commit();
        escritas << double(t.nsecsElapsed()) / 1e6;
    }

    QList<double> commits;
    QList<double> trabalhosEtiqueta;
    QList<double> ultimosBytes;
    QList<double> totais;
    QList<double> comandos;
    QList<double> comandosEtiqueta;
    QList<double> etiquetas;
    int recusas = 0;
    for (int k = 1; k <= n; ++k) {
        for (const char* banda : {"A", "B"}) {
            const Estacao::Medida m = estacao.salvar(k, banda);
            commits << m.commitMs;
            trabalhosEtiqueta << m.etiquetaMs();
            ultimosBytes << m.ultimoByteMs;
            totais << m.totalMs;
            comandos << double(m.comandos);
            comandosEtiqueta << double(m.comandosEtiqueta);
            etiquetas << m.etiquetas;
            if (m.recusada && ++recusas <= 3)
                out << "refused " << k << banda << ": " << estacao.tela.mensagens.join(QStringLiteral(" / "))
                    << "\n";
        }
    }

    // The 5-second refresh of "Carcaças Classificadas", on its own.
    QList<double> refrescos;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        estacao.e->progresso.atualizarCarcacasClassificadas();
        refrescos << double(t.nsecsElapsed()) / 1e6;
    }
    QList<double> listas;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        estacao.e->progresso.AtualizaListasClassificacao();
        listas << double(t.nsecsElapsed()) / 1e6;
    }

    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const double ida = PlantaBench::percentil(idas, 0.5);
    const double piso = PlantaBench::percentil(comandos, 0.5) * ida;
    out << "saves: " << commits.size() << " (" << recusas << " refused)\n";
    out << "time per save, packet to commit: median " << PlantaBench::ms(PlantaBench::percentil(commits, 0.5))
        << " ms, p99 " << PlantaBench::ms(PlantaBench::percentil(commits, 0.99)) << " ms\n";
    out << "statements per save (to the commit): median " << PlantaBench::percentil(comandos, 0.5) << ", max "
        << PlantaBench::percentil(comandos, 1.0) << "\n";
    out << "one round trip (SELECT 1): median " << QString::number(ida, 'f', 3)
        << " ms; floor (statements x round trip) " << PlantaBench::ms(piso)
        << " ms; save / floor = " << QString::number(PlantaBench::percentil(commits, 0.5) / piso, 'f', 1)
        << "\n";
    const double escrita = PlantaBench::percentil(escritas, 0.5);
    out << "one write transaction (BEGIN, one statement, COMMIT flushed to disk): median "
        << PlantaBench::ms(escrita) << " ms; floor with one such commit (statements x round trip + its time) "
        << PlantaBench::ms(piso + escrita) << " ms; save / that floor = "
        << QString::number(PlantaBench::percentil(commits, 0.5) / (piso + escrita), 'f', 1) << "\n";
    out << "label job, commit to the last label byte: median "
        << PlantaBench::ms(PlantaBench::percentil(trabalhosEtiqueta, 0.5)) << " ms, p99 "
        << PlantaBench::ms(PlantaBench::percentil(trabalhosEtiqueta, 0.99))
        << " ms; statements in it: median " << PlantaBench::percentil(comandosEtiqueta, 0.5) << ", max "
        << PlantaBench::percentil(comandosEtiqueta, 1.0) << "\n";
    out << "time per save, packet to the last label byte: median "
        << PlantaBench::ms(PlantaBench::percentil(ultimosBytes, 0.5)) << " ms, p99 "
        << PlantaBench::ms(PlantaBench::percentil(ultimosBytes, 0.99)) << " ms\n";
    out << "labels per save: median " << PlantaBench::percentil(etiquetas, 0.5) << ", min "
        << PlantaBench::percentil(etiquetas, 0.0) << ", max " << PlantaBench::percentil(etiquetas, 1.0)
        << "; on the ports:";
    for (auto it = estacao.etiquetasPorta.cbegin(); it != estacao.etiquetasPorta.cend(); ++it)
        out << " " << it.key() << " " << it.value() << " labels (" << estacao.bytesPorta.value(it.key())
            << " bytes)";
    out << "\n";
    out << "save to its end, the labels included (the lists refresh once the line pauses): median "
        << PlantaBench::ms(PlantaBench::percentil(totais, 0.5)) << " ms, p99 "
        << PlantaBench::ms(PlantaBench::percentil(totais, 0.99)) << " ms\n";
    out << "5-second refresh of \"Carcaças Classificadas\" ("
        << estacao.e->progresso.Q_CarcacasClassificadas.linhas() << " rows): median "
        << PlantaBench::ms(PlantaBench::percentil(refrescos, 0.5)) << " ms, p99 "
        << PlantaBench::ms(PlantaBench::percentil(refrescos, 0.99)) << " ms\n";
    out << "lists refreshed after the saves (all of them, once the line pauses): median "
        << PlantaBench::ms(PlantaBench::percentil(listas, 0.5)) << " ms, p99 "
        << PlantaBench::ms(PlantaBench::percentil(listas, 0.99)) << " ms\n";
    if (estacao.remetente) {
        // What the sender had done by the end of the saves (it keeps its pace, not the line's).
        Query fila(c, QStringLiteral("SELECT COALESCE(SUM(CASE WHEN SITUACAO = 'E' THEN 1 ELSE 0 END), 0),\n"
                                     "       COALESCE(SUM(CASE WHEN SITUACAO = 'P' THEN 1 ELSE 0 END), 0)\n"
                                     "  FROM KOLMA_PEC.ENVIO_RASTREABILIDADE"));
        fila.exec();
        fila.next();
        out << "hand-off (" << urlServico << "): requests sent by the end of the saves "
            << fila.value(0).toInt() << ", waiting " << fila.value(1).toInt() << "\n";
    }
    out << "peak memory (max RSS): " << uso.ru_maxrss / 1024 << " MiB\n";
    return recusas == 0 ? 0 : 1;
}

// A station of the paced run: half j of its carcasses (A, B, A, B...) at start + j seconds + its
// offset; prints one line per save.
int estacaoRitmada(const QString& banco, int indice, int estacoes, int segundos, qint64 inicio, bool comoDemo,
                   QTextStream& out)
{
    Estacao estacao(banco, comoDemo);
    const qint64 atraso = qint64(indice) * 1000 / estacoes;
    for (int j = 0; j < segundos; ++j) {
        const qint64 espera = inicio + atraso + qint64(j) * 1000 - QDateTime::currentMSecsSinceEpoch();
        // Waiting in the event loop: the lists refresh in the pause, as on the station.
        if (espera > 0) {
            QEventLoop pausa;
            QTimer::singleShot(std::chrono::milliseconds(espera), &pausa, &QEventLoop::quit);
            pausa.exec();
        }
        const int carcaca = 1 + indice + (j / 2) * estacoes;
        const Estacao::Medida m = estacao.salvar(carcaca, j % 2 == 0 ? "A" : "B");
        out << "save " << PlantaBench::ms(m.commitMs) << ' ' << (m.recusada ? 1 : 0) << ' ' << m.comandos
            << ' ' << PlantaBench::ms(m.ultimoByteMs) << ' ' << m.etiquetas;
        if (m.recusada)
            out << ' '
                << estacao.tela.mensagens.join(QStringLiteral(" / "))
                       .replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << '\n';
        out.flush();
    }
    return 0;
}

int variasEstacoes(const QString& programa, const QString& banco, int estacoes, int segundos, bool fimDoDia,
                   bool comoDemo, QTextStream& out)
{
    const int carcacas = estacoes * ((segundos + 1) / 2);
    PlantaBench::preparar(banco, carcacas, fimDoDia, comoDemo, out);
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch() + 5000; // every station opened by then
    QList<QProcess*> processos;
    for (int i = 0; i < estacoes; ++i) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList argumentos{banco,
                               QStringLiteral("--child"),
                               QString::number(i),
                               QStringLiteral("--stations"),
                               QString::number(estacoes),
                               QStringLiteral("--seconds"),
                               QString::number(segundos),
                               QStringLiteral("--start"),
                               QString::number(inicio)};
        if (comoDemo)
            argumentos << QStringLiteral("--as-demo");
        p->start(programa, argumentos);
        processos << p;
    }
    QList<double> tempos;
    QList<double> trabalhosEtiqueta;
    QList<double> ultimosBytes;
    QList<double> etiquetas;
    // A station's first half A and first half B prepare their statements on a new session: apart
    // from the rest, which is the line as it runs all day.
    QList<double> primeirasTempos;
    QList<double> primeirasUltimosBytes;
    int recusas = 0;
    for (QProcess* p : std::as_const(processos)) {
        p->waitForFinished(-1);
        const QStringList linhas = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
        int ordem = 0;
        for (const QString& linha : linhas) {
            const QStringList partes = linha.split(QLatin1Char(' '));
            if (partes.size() < 6 || partes.first() != QLatin1String("save"))
                continue;
            if (partes.at(2) == QLatin1String("1") && ++recusas <= 3)
                out << "refused: " << linha << "\n";
            if (ordem++ < 2) {
                primeirasTempos << partes.at(1).toDouble();
                primeirasUltimosBytes << partes.at(4).toDouble();
                continue;
            }
            tempos << partes.at(1).toDouble();
            ultimosBytes << partes.at(4).toDouble();
            trabalhosEtiqueta << partes.at(4).toDouble() - partes.at(1).toDouble();
            etiquetas << partes.at(5).toDouble();
        }
        delete p;
    }

    Connection admin(QStringLiteral("bench_check"));
    admin.setDatabase(PlantaBench::connInfo(banco));
    admin.setUserName(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
    admin.setPassword(qEnvironmentVariable("PGPASSWORD"));
    admin.open();
    const QString dosBench =
        QStringLiteral("FROM kolma_pec.registro_abate r WHERE r.data_abate = CURRENT_DATE AND "
                       "r.codigo_empresa = 1 AND r.cracha LIKE '5%' ");
    const qlonglong ambas =
        Query(admin, QStringLiteral("SELECT count(*) ") + dosBench +
                         QStringLiteral("AND r.classificado = 1 AND r.classificado_banda_b = 1"))
            .scalar()
            .toLongLong();
    const qlonglong vinculadas =
        Query(admin, QStringLiteral("SELECT count(DISTINCT r.id_carcaca_pesagem) ") + dosBench)
            .scalar()
            .toLongLong();
    const qlonglong repetidas =
        Query(admin,
              QStringLiteral(
                  "SELECT count(*) FROM (SELECT id_carcaca_pesagem FROM kolma_pec.registro_abate WHERE "
                  "id_carcaca_pesagem IS NOT NULL GROUP BY 1 HAVING count(*) > 1) d"))
            .scalar()
            .toLongLong();
    out << estacoes << " stations, one half per second each for " << segundos << " s, 1/" << estacoes
        << " s apart: " << tempos.size() + primeirasTempos.size() << " saves (" << recusas << " refused)\n";
    out << "each station's first half A and B (" << primeirasTempos.size()
        << " saves, new sessions): packet to commit median "
        << PlantaBench::ms(PlantaBench::percentil(primeirasTempos, 0.5)) << " ms, max "
        << PlantaBench::ms(PlantaBench::percentil(primeirasTempos, 1.0))
        << " ms; to the last label byte median "
        << PlantaBench::ms(PlantaBench::percentil(primeirasUltimosBytes, 0.5)) << " ms, max "
        << PlantaBench::ms(PlantaBench::percentil(primeirasUltimosBytes, 1.0)) << " ms\n";
    out << "the other " << tempos.size() << " saves:\n";
    out << "time per save, packet to commit: median " << PlantaBench::ms(PlantaBench::percentil(tempos, 0.5))
        << " ms, p99 " << PlantaBench::ms(PlantaBench::percentil(tempos, 0.99)) << " ms, max "
        << PlantaBench::ms(PlantaBench::percentil(tempos, 1.0)) << " ms\n";
    out << "label job, commit to the last label byte: median "
        << PlantaBench::ms(PlantaBench::percentil(trabalhosEtiqueta, 0.5)) << " ms, p99 "
        << PlantaBench::ms(PlantaBench::percentil(trabalhosEtiqueta, 0.99)) << " ms, max "
        << PlantaBench::ms(PlantaBench::percentil(trabalhosEtiqueta, 1.0)) << " ms\n";
    out << "time per save, packet to the last label byte: median "
        << PlantaBench::ms(PlantaBench::percentil(ultimosBytes, 0.5)) << " ms, p99 "
        << PlantaBench::ms(PlantaBench::percentil(ultimosBytes, 0.99)) << " ms, max "
        << PlantaBench::ms(PlantaBench::percentil(ultimosBytes, 1.0)) << " ms\n";
    out << "labels per save: median " << PlantaBench::percentil(etiquetas, 0.5) << ", min "
        << PlantaBench::percentil(etiquetas, 0.0) << ", max " << PlantaBench::percentil(etiquetas, 1.0)
        << "\n";
    out << "carcasses with both halves classified: " << ambas << "; weighings they hold: " << vinculadas
        << "; weighings held by more than one record (whole plant): " << repetidas << "\n";
    return recusas == 0 && repetidas == 0 && vinculadas == ambas ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        out << "usage: bench_save DBNAME [N] [--end-of-day] [--as-demo] [--handoff URL] | DBNAME --stations "
               "K "
               "[--seconds S] [--end-of-day] [--as-demo]\n";
        return 2;
    }
    const QString& banco = args.at(1);
    int n = 300;
    int estacoes = 0;
    int segundos = 60;
    int filho = -1;
    qint64 inicio = 0;
    bool fimDoDia = false;
    bool comoDemo = false;
    QString urlServico;
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString valor = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--end-of-day")) {
            fimDoDia = true;
        } else if (a == QLatin1String("--as-demo")) {
            comoDemo = true;
        } else if (a == QLatin1String("--handoff")) {
            urlServico = valor;
            ++i;
        } else if (a == QLatin1String("--stations")) {
            estacoes = valor.toInt();
            ++i;
        } else if (a == QLatin1String("--seconds")) {
            segundos = valor.toInt();
            ++i;
        } else if (a == QLatin1String("--child")) {
            filho = valor.toInt();
            ++i;
        } else if (a == QLatin1String("--start")) {
            inicio = valor.toLongLong();
            ++i;
        } else {
            n = a.toInt();
        }
    }
    try {
        if (filho >= 0)
            return estacaoRitmada(banco, filho, estacoes, segundos, inicio, comoDemo, out);
        if (estacoes > 0)
            return variasEstacoes(app.applicationFilePath(), banco, estacoes, segundos, fimDoDia, comoDemo,
                                  out);
        return umaEstacao(banco, n, fimDoDia, comoDemo, urlServico, out);
    } catch (const std::exception& erro) {
        out << "bench_save: " << erro.what() << "\n";
        return 1;
    }
}
