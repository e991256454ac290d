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
//       commit and to the last label byte, and whether every weighing was linked once.
//   --as-demo runs the plant as the demo does (cold-chamber addressing into an address of the
//   bench's own, occurrences on, the chamber destination check off); without it company 1 saves
//   with addressing and occurrences switched off. The half order is off in both.
//   --end-of-day adds, once, 2,500 records of today to company 1 and 1,000 to company 2, the first
//   half of each classified and weighed except the last 50 classified.
//
// libpq environment: PGHOST, PGPORT, PGUSER/PGPASSWORD of a superuser for the set-up;
// KOLMA_DEMO_PASSWORD for "operador" (the station's login). The installation settings file of
// $KOLMA_SETTINGS, when there is one, is copied with [ports] LPT1 and LPT2 replaced.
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
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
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
    bool motivosDesclassificacao(const ContextoMotivos&) override { return false; }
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

constexpr int kPrimeiroCracha = 5000;
// The address the demo plant's runs store into: a chamber of its own with room for any run.
const QString kEnderecoBench = QStringLiteral("BENCH-T01");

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
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype i = qBound<qsizetype>(0, qsizetype(p * double(v.size() - 1) + 0.5), v.size() - 1);
    return v.at(i);
}

QString ms(double v)
{
    return QString::number(v, 'f', 2);
}

// Today at the end of a day: records of both companies in lots of their own, the first half of
// each classified (both halves on company 1's per-half plant), weighed except the last 50.
const char* const kFimDoDia[] = {
    "WITH m AS (SELECT max(id_lote_abate) id FROM kolma_pec.lote_abate) "
    "INSERT INTO kolma_pec.lote_abate (id_lote_abate, codigo_empresa, numero_lote, sequencia, data_abate, "
    "id_ordem_compra_gado, id_destino_abate) "
    "SELECT m.id + k, CASE WHEN k <= 10 THEN 1 ELSE 2 END, 900 + k, 10 + k, CURRENT_DATE, "
    "CASE WHEN k <= 10 THEN 1 ELSE 3 END, CASE WHEN k <= 10 THEN 1 ELSE 4 END FROM generate_series(1, 14) k, "
    "m",
    "CREATE TEMPORARY TABLE fim_dia AS "
    "SELECT (SELECT max(id_registro_abate) FROM kolma_pec.registro_abate) + k AS id, "
    "(SELECT max(id_carcaca_pesagem) FROM kolma_pec.carcaca_pesagem) + k AS pesagem, "
    "CASE WHEN k <= 2500 THEN 1 ELSE 2 END AS empresa, CASE WHEN k <= 2500 THEN k ELSE k - 2500 END AS n, "
    "(SELECT max(id_lote_abate) FROM kolma_pec.lote_abate) - 14 + "
    "CASE WHEN k <= 2500 THEN 1 + (k - 1) / 250 ELSE 11 + (k - 2501) / 250 END AS lote "
    "FROM generate_series(1, 3500) k",
    "INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, codigo_empresa, data_abate, "
    "nome_terminal, local_pesagem_dif, peso1, peso2) "
    "SELECT f.pesagem, f.lote, f.empresa, CURRENT_DATE, CASE f.empresa WHEN 1 THEN 'BALANCA01' ELSE "
    "'BALANCA11' END, "
    "'A', 131, 129 FROM fim_dia f WHERE f.n <= CASE f.empresa WHEN 1 THEN 1200 ELSE 450 END",
    "INSERT INTO kolma_pec.registro_abate (id_registro_abate, codigo_empresa, data_abate, id_lote_abate, "
    "sequencia_abate, cracha, sexo, id_raca, id_dia, id_especie, id_idade, procedencia_final, "
    "procedencia_final_b, "
    "procedencia_classfinal, procedencia_classfinal_b, classificado, classificado_banda_b, classificado_dif, "
    "classificado_dif_banda_b, usuario_classificacao, data_classificacao, usuario_class_banda_b, "
    "data_class_banda_b, "
    "ultima_banda_classificada, ultimo_ponto_atualizado, id_tipificacao, id_qualidade, id_tipificacao_b, "
    "id_qualidade_b, id_tipificacao_carcaca, id_carcaca_pesagem) "
    "SELECT f.id, f.empresa, CURRENT_DATE, f.lote, 1000 + f.n, "
    "lpad(((1000 + f.n) % 10000)::text, 4, '0') || '/' || (1000 + f.n), 'M', 2, 0, 1, 2, "
    "CASE f.empresa WHEN 1 THEN 1 END, CASE f.empresa WHEN 1 THEN 1 END, "
    "CASE WHEN c THEN CASE f.empresa WHEN 1 THEN 1 ELSE 4 END END, "
    "CASE WHEN c THEN CASE f.empresa WHEN 1 THEN 1 ELSE 4 END END, "
    "c::int, (c AND f.empresa = 1)::int, 0, 0, CASE WHEN c THEN 'operador' END, "
    "CASE WHEN c THEN CURRENT_DATE + time '04:00' + f.n * interval '9 seconds' END, "
    "CASE WHEN c AND f.empresa = 1 THEN 'operador' END, "
    "CASE WHEN c AND f.empresa = 1 THEN CURRENT_DATE + time '04:00' + f.n * interval '9 seconds' + "
    "interval '4 seconds' END, "
    "CASE WHEN c THEN CASE f.empresa WHEN 1 THEN 'B' ELSE 'AB' END END, CASE WHEN c THEN 'FIN' ELSE 'INS' "
    "END, "
    "CASE WHEN c THEN 2 END, CASE WHEN c THEN 1 END, CASE WHEN c AND f.empresa = 1 THEN 2 END, "
    "CASE WHEN c AND f.empresa = 1 THEN 1 END, CASE WHEN c THEN 2 END, "
    "CASE WHEN f.n <= CASE f.empresa WHEN 1 THEN 1200 ELSE 450 END THEN f.pesagem END "
    "FROM (SELECT f.*, f.n <= CASE f.empresa WHEN 1 THEN 1250 ELSE 500 END AS c FROM fim_dia f) f",
    "DROP TABLE fim_dia",
};

// The plant for a run: the bench's carcasses (badges 5001...) with a weighing each, anew; the
// end of the day once.
void prepararPlanta(const QString& banco, int carcacas, bool fimDoDia, bool comoDemo, QTextStream& out)
{
    Connection admin(QStringLiteral("bench_admin"));
    admin.setDatabase(connInfo(banco));
    admin.setUserName(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
    admin.setPassword(qEnvironmentVariable("PGPASSWORD"));
    admin.open();
    const auto exec = [&admin](const QString& sql) { Query(admin, sql).exec(); };
    exec(QStringLiteral("SELECT kolma.configurar_banco()"));
    if (!comoDemo) {
        // The save alone, as a plant without cold-chamber addressing runs it.
        exec(QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 0, "
            "utiliza_apontamento_ocorrencia = 0 WHERE codigo_empresa = 1"));
    } else {
        // As the demo runs it: addressing and occurrences on, the chamber destination check off (it
        // would ask). The half order stays off: the bench's carcasses come after the day's own,
        // whose last half may be missing. The demo's chambers hold fewer carcasses than a run
        // saves: the bench stores into a released chamber and address of its own.
        exec(QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 1, "
            "utiliza_apontamento_ocorrencia = 1, valida_destino_camara = 0 WHERE codigo_empresa = 1"));
        exec(QStringLiteral("INSERT INTO kolma_mat.camara (id_camara, numero_camara, descricao, capacidade, "
                            "sequencia_armazenagem, ativo) VALUES (900, 90, 'CAMARA BENCH', 1000000, 0, 1) "
                            "ON CONFLICT DO NOTHING"));
        exec(QStringLiteral(
                 "INSERT INTO kolma_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao, "
                 "id_camara, "
                 "codigo_almoxarifado, ativo, situacao, tipo_endereco, numero_posicoes, alocado, busca, "
                 "modo_armazenagem, permite_misturar_produtos) VALUES (900, '%1', 900, 101, 1, 'L', 'C', "
                 "1000000, 0, 'BENCHT01', 'C', 1) ON CONFLICT DO NOTHING")
                 .arg(kEnderecoBench));
        exec(QStringLiteral(
            "INSERT INTO kolma_pec.historico_abertura_camara (id_camara, data_abate, liberada, usuario, "
            "data) "
            "SELECT 900, CURRENT_DATE - 1, 1, 'SUPERVISOR', CURRENT_DATE - 1 + time '05:00' "
            "WHERE NOT EXISTS (SELECT 1 FROM kolma_pec.historico_abertura_camara WHERE id_camara = 900)"));
    }
    const auto hoje = [&admin](int empresa) {
        Query q(admin, QStringLiteral(
                           "SELECT count(*) FROM kolma_pec.registro_abate WHERE data_abate = CURRENT_DATE "
                           "AND codigo_empresa = :e"));
        q.bind(QStringLiteral("e"), empresa);
        return q.scalar().toLongLong();
    };
    if (fimDoDia && hoje(1) < 2500) {
        for (const char* sql : kFimDoDia)
            exec(QString::fromLatin1(sql));
    }
    exec(QStringLiteral(
        "DELETE FROM kolma_pec.registro_abate WHERE data_abate = CURRENT_DATE AND codigo_empresa = 1 "
        "AND cracha LIKE '5%'"));
    // The hand-off queue of earlier runs (their records are gone).
    exec(QStringLiteral("DELETE FROM kolma_pec.envio_rastreabilidade"));
    exec(QStringLiteral(
             "INSERT INTO kolma_pec.registro_abate (id_registro_abate, codigo_empresa, data_abate, "
             "id_lote_abate, "
             "sequencia_abate, cracha, sexo, id_raca, id_dia, id_especie, id_idade, procedencia_final, "
             "procedencia_final_b, classificado, classificado_banda_b) "
             "SELECT m.id + k, 1, CURRENT_DATE, 1, %2 + k, (%2 + k)::text || '/' || (%2 + k), 'M', 2, 0, 1, "
             "2, 1, 1, 0, 0 "
             "FROM generate_series(1, %1) k, (SELECT max(id_registro_abate) id FROM "
             "kolma_pec.registro_abate) m")
             .arg(carcacas)
             .arg(kPrimeiroCracha));
    exec(QStringLiteral(
             "INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, codigo_empresa, "
             "data_abate, nome_terminal, local_pesagem_dif, peso1, peso2) "
             "SELECT m.id + k, 1, 1, CURRENT_DATE, 'BALANCA01', 'A', 130, 128 "
             "FROM generate_series(1, %1) k, (SELECT max(id_carcaca_pesagem) id FROM "
             "kolma_pec.carcaca_pesagem) m")
             .arg(carcacas));
    // Weighings of the lot that wait for their second half would hold every half B back.
    exec(QStringLiteral("UPDATE kolma_pec.carcaca_pesagem SET peso2 = peso1 WHERE id_lote_abate = 1 AND "
                        "COALESCE(peso2, 0) = 0"));
    exec(QStringLiteral("ANALYZE kolma_pec.registro_abate"));
    exec(QStringLiteral("ANALYZE kolma_pec.carcaca_pesagem"));
    exec(QStringLiteral("ANALYZE kolma_pec.lote_abate"));
    const qlonglong registros =
        Query(admin, QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate")).scalar().toLongLong();
    Query classificados(admin,
                        QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate WHERE data_abate = "
                                       "CURRENT_DATE AND codigo_empresa = 1 AND classificado = 1"));
    out << "database " << banco << (comoDemo ? " (as the demo runs it)" : " (addressing off)") << ": "
        << registros << " slaughter records; today " << hoje(1) << " of company 1 ("
        << classificados.scalar().toLongLong() << " classified) and " << hoje(2) << " of company 2\n";
    admin.close();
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
        c.setDatabase(connInfo(banco));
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
            if (!enderecamento->Q_Endereco.localizar(QStringLiteral("DESCRICAO"), kEnderecoBench))
                throw std::runtime_error("the bench's address is not in the station's address list");
            tela.endereco = kEnderecoBench;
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
            Query url(
                c, QStringLiteral("UPDATE KOLMA_MAT.INTEGRACAO_API SET URL = :URL WHERE NOME = 'ECOTRACE'"));
            url.bind(QStringLiteral("URL"), urlServico);
            url.exec();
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
        double totalMs = 0;          // packet to the end of the save (labels registered, lists refreshed)
        qint64 comandos = 0;         // statements up to the commit
        qint64 comandosEtiqueta = 0; // statements from the commit to the last label byte
        int etiquetas = 0;           // labels the ports took
        bool recusada = false;
        double etiquetaMs() const { return ultimoByteMs - commitMs; } // the label job, commit to last byte
    };

    // One reader packet, the lookup and the automatic save.
    Medida salvar(int carcaca, const char* banda)
    {
        const QString pacote = QString::number(kPrimeiroCracha + carcaca) + data + QLatin1String(banda);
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
    prepararPlanta(banco, n, fimDoDia, comoDemo, out);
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
    const double ida = percentil(idas, 0.5);
    const double piso = percentil(comandos, 0.5) * ida;
    out << "saves: " << commits.size() << " (" << recusas << " refused)\n";
    out << "time per save, packet to commit: median " << ms(percentil(commits, 0.5)) << " ms, p99 "
        << ms(percentil(commits, 0.99)) << " ms\n";
    out << "statements per save (to the commit): median " << percentil(comandos, 0.5) << ", max "
        << percentil(comandos, 1.0) << "\n";
    out << "one round trip (SELECT 1): median " << QString::number(ida, 'f', 3)
        << " ms; floor (statements x round trip) " << ms(piso)
        << " ms; save / floor = " << QString::number(percentil(commits, 0.5) / piso, 'f', 1) << "\n";
    const double escrita = percentil(escritas, 0.5);
    out << "one write transaction (BEGIN, one statement, COMMIT flushed to disk): median " << ms(escrita)
        << " ms; floor with one such commit (statements x round trip + its time) " << ms(piso + escrita)
        << " ms; save / that floor = " << QString::number(percentil(commits, 0.5) / (piso + escrita), 'f', 1)
        << "\n";
    out << "label job, commit to the last label byte: median " << ms(percentil(trabalhosEtiqueta, 0.5))
        << " ms, p99 " << ms(percentil(trabalhosEtiqueta, 0.99)) << " ms; statements in it: median "
        << percentil(comandosEtiqueta, 0.5) << ", max " << percentil(comandosEtiqueta, 1.0) << "\n";
    out << "time per save, packet to the last label byte: median " << ms(percentil(ultimosBytes, 0.5))
        << " ms, p99 " << ms(percentil(ultimosBytes, 0.99)) << " ms\n";
    out << "labels per save: median " << percentil(etiquetas, 0.5) << ", min " << percentil(etiquetas, 0.0)
        << ", max " << percentil(etiquetas, 1.0) << "; on the ports:";
    for (auto it = estacao.etiquetasPorta.cbegin(); it != estacao.etiquetasPorta.cend(); ++it)
        out << " " << it.key() << " " << it.value() << " labels (" << estacao.bytesPorta.value(it.key())
            << " bytes)";
    out << "\n";
    out << "save including the labels and the list refresh after its commit: median "
        << ms(percentil(totais, 0.5)) << " ms, p99 " << ms(percentil(totais, 0.99)) << " ms\n";
    out << "5-second refresh of \"Carcaças Classificadas\" ("
        << estacao.e->progresso.Q_CarcacasClassificadas.linhas() << " rows): median "
        << ms(percentil(refrescos, 0.5)) << " ms, p99 " << ms(percentil(refrescos, 0.99)) << " ms\n";
    out << "lists after a save (all of them): median " << ms(percentil(listas, 0.5)) << " ms, p99 "
        << ms(percentil(listas, 0.99)) << " ms\n";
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
        if (espera > 0)
            QThread::msleep(quint64(espera));
        const int carcaca = 1 + indice + (j / 2) * estacoes;
        const Estacao::Medida m = estacao.salvar(carcaca, j % 2 == 0 ? "A" : "B");
        out << "save " << ms(m.commitMs) << ' ' << (m.recusada ? 1 : 0) << ' ' << m.comandos << ' '
            << ms(m.ultimoByteMs) << ' ' << m.etiquetas;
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
    prepararPlanta(banco, carcacas, fimDoDia, comoDemo, out);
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
    int recusas = 0;
    for (QProcess* p : std::as_const(processos)) {
        p->waitForFinished(-1);
        const QStringList linhas = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString& linha : linhas) {
            const QStringList partes = linha.split(QLatin1Char(' '));
            if (partes.size() < 6 || partes.first() != QLatin1String("save"))
                continue;
            tempos << partes.at(1).toDouble();
            ultimosBytes << partes.at(4).toDouble();
            trabalhosEtiqueta << partes.at(4).toDouble() - partes.at(1).toDouble();
            etiquetas << partes.at(5).toDouble();
            if (partes.at(2) == QLatin1String("1") && ++recusas <= 3)
                out << "refused: " << linha << "\n";
        }
        delete p;
    }

    Connection admin(QStringLiteral("bench_check"));
    admin.setDatabase(connInfo(banco));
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
        << " s apart: " << tempos.size() << " saves (" << recusas << " refused)\n";
    out << "time per save, packet to commit: median " << ms(percentil(tempos, 0.5)) << " ms, p99 "
        << ms(percentil(tempos, 0.99)) << " ms, max " << ms(percentil(tempos, 1.0)) << " ms\n";
    out << "label job, commit to the last label byte: median " << ms(percentil(trabalhosEtiqueta, 0.5))
        << " ms, p99 " << ms(percentil(trabalhosEtiqueta, 0.99)) << " ms, max "
        << ms(percentil(trabalhosEtiqueta, 1.0)) << " ms\n";
    out << "time per save, packet to the last label byte: median " << ms(percentil(ultimosBytes, 0.5))
        << " ms, p99 " << ms(percentil(ultimosBytes, 0.99)) << " ms, max " << ms(percentil(ultimosBytes, 1.0))
        << " ms\n";
    out << "labels per save: median " << percentil(etiquetas, 0.5) << ", min " << percentil(etiquetas, 0.0)
        << ", max " << percentil(etiquetas, 1.0) << "\n";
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
    const QString banco = args.at(1);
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
