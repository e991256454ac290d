// The traceability service client: the registry, the request engine and its integration log,
// the JSON mapping byte for byte, the logins and operations with their attempts, against the
// fake traceability and grading services running as processes on 127.0.0.1 (which check every
// request against the contract) and the test plant's integration registry.
#include "data/AppError.h"
#include "data/CachedDataSet.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"
#include "trace/DadosParaJSON.h"
#include "trace/MapeamentoDadosParaJSON.h"
#include "trace/RespostaServico.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXEcoTrace.h"
#include "trace/TFMXRecursosAPI.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

namespace {
// A fake service as a process: its port, its record of requests, its mode.
class Servico {
public:
    Servico(const QString& pasta, const QString& nome, const QString& servico, const QString& usuario,
            const QStringList& extras = {})
        : m_pasta(pasta + QLatin1Char('/') + nome)
    {
        QFile::remove(arquivo(QStringLiteral("porta")));
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start(QStringLiteral(KOLMA_SERVICE_SIM),
                         QStringList{QStringLiteral("--service"), servico, QStringLiteral("--user"), usuario,
                                     QStringLiteral("--password-file"), pasta + QStringLiteral("/senha"),
                                     QStringLiteral("--cnpj"), QStringLiteral("12345678000195"),
                                     QStringLiteral("--port-file"), arquivo(QStringLiteral("porta")),
                                     QStringLiteral("--record"), arquivo(QStringLiteral("registro")),
                                     QStringLiteral("--grading-id"), QStringLiteral("3")} +
                             extras);
        if (!m_processo.waitForStarted(5000))
            qFatal("the service simulator did not start");
        if (!QTest::qWaitFor([this] { return QFile::exists(arquivo(QStringLiteral("porta"))); }, 5000))
            qFatal("the service simulator did not report its port");
        QFile f(arquivo(QStringLiteral("porta")));
        f.open(QIODevice::ReadOnly);
        porta = quint16(f.readAll().trimmed().toUInt());
    }
    ~Servico()
    {
        m_processo.kill();
        m_processo.waitForFinished(3000);
    }
    QString url(const QString& esquema = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(esquema).arg(porta);
    }
    // Takes effect before the call returns (a refused service is told nothing more).
    void modo(const QString& linha)
    {
        QNetworkAccessManager rede;
        QNetworkRequest pedido(QUrl(url() + QStringLiteral("/_sim/mode")));
        pedido.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
        QNetworkReply* r = rede.post(pedido, linha.toUtf8());
        QVERIFY(QTest::qWaitFor([r] { return r->isFinished(); }, 5000));
        QCOMPARE(r->error(), QNetworkReply::NoError);
        delete r;
    }
    QList<QJsonObject> registros() const
    {
        QList<QJsonObject> lista;
        QFile f(arquivo(QStringLiteral("registro")));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& linha : f.readAll().split('\n')) {
                if (!linha.isEmpty())
                    lista << QJsonDocument::fromJson(linha).object();
            }
        }
        return lista;
    }
    QByteArray registroBruto() const
    {
        QFile f(arquivo(QStringLiteral("registro")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void limpar() { QFile::remove(arquivo(QStringLiteral("registro"))); }

    quint16 porta = 0;

private:
    QString arquivo(const QString& nome) const { return m_pasta + QLatin1Char('.') + nome; }
    QString m_pasta;
    QProcess m_processo;
};

// Waits until the service listens again.
bool listening(quint16 porta)
{
    return QTest::qWaitFor(
        [porta] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, porta);
            return s.waitForConnected(200);
        },
        8000);
}

struct Entrada {
    int idRecurso = 0;
    QString datahora, identificador, situacao, envio, retorno, mensagem;
    int chave = 0;
};
} // namespace

class TestTrace : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    std::unique_ptr<TGlobal_Library> library;
    QTemporaryDir pasta;
    QString senha;
    std::unique_ptr<Servico> ecotrace;
    std::unique_ptr<Servico> grading;

    Connection& session() { return library->DBXConnection; }

    std::unique_ptr<TFMXEcoTrace> cliente(int idApi = 0,
                                          const QString& identificador = QStringLiteral("Lote 1-1"))
    {
        auto c = std::make_unique<TFMXEcoTrace>();
        c->CodigoEmpresaAutenticacao = 1;
        c->IdApiIntegracao = idApi;
        c->setSQLConexao(&session());
        c->Identificador = identificador;
        return c;
    }
    QList<Entrada> log()
    {
        QList<Entrada> lista;
        Query q(plant->admin(),
                QStringLiteral("SELECT id_integracao_recurso, datahora, identificador, chave, situacao, "
                               "json_envio, json_retorno, mensagem_retorno "
                               "FROM kolma_mat.integracao_log ORDER BY id_integracao_log"));
        q.exec();
        while (q.next()) {
            Entrada e;
            e.idRecurso = q.value(0).toInt();
            e.datahora = q.value(1).toString();
            e.identificador = q.value(2).toString();
            e.chave = q.value(3).toInt();
            e.situacao = q.value(4).toString();
            e.envio = q.value(5).toString();
            e.retorno = q.value(6).toString();
            e.mensagem = q.value(7).toString();
            lista << e;
        }
        return lista;
    }
    std::unique_ptr<CachedDataSet> dados(const QString& sql)
    {
        auto ds = std::make_unique<CachedDataSet>(QStringLiteral("dados"));
        ds->open(session(), sql);
        return ds;
    }
    // No password or token of the services in the log nor in the fake's record.
    void semSegredos()
    {
        const QByteArray senhaUtf8 = senha.toUtf8();
        QVERIFY(!ecotrace->registroBruto().contains(senhaUtf8));
        QVERIFY(!grading->registroBruto().contains(senhaUtf8));
        const QString tudo =
            plant
                ->scalar(QStringLiteral(
                    "SELECT coalesce(string_agg(concat_ws('|', identificador, json_envio, "
                    "json_retorno, mensagem_retorno), '|'), '') FROM kolma_mat.integracao_log"))
                .toString();
        QVERIFY2(!tudo.contains(senha), qPrintable(tudo));
    }
    static QString classificacaoSql(int linhas = 1)
    {
        return QStringLiteral(
                   "SELECT 2 AS id_acabamento, 3 AS id_conformacao, 0 AS id_contusao, DATE '2024-05-31' AS "
                   "data_abate, "
                   "1 AS id_destino_abate, 1 AS id_destino_mercado, 'MC' AS st_genero_animal, "
                   "'23456789000200' AS st_forn_cpf_cnpj, 1 AS id_escala_abate, '1' AS id_empresa_abate, "
                   "'101234567' AS st_forn_ie, 0 AS id_status_integracao, h AS nr_banda, 2 AS id_maturidade, "
                   "'1-1' AS nr_lote_abate, 1 AS id_raca, 12 AS nr_sequencial, 26 AS nr_sequencial_final, "
                   "'BR123' AS st_sisbov, NULL::varchar AS st_chip, 250.5::numeric(10,2) AS peso, 'N' AS "
                   "in_dif, "
                   "'R0000000000012' AS cod_barra_ind FROM generate_series(1, %1) h ORDER BY h")
            .arg(linhas);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        plant = std::make_unique<TestPlant>();
        library = plant->openLibrary();
        plant->keepTables({QStringLiteral("kolma_mat.integracao_api"),
                           QStringLiteral("kolma_mat.integracao_recurso"),
                           QStringLiteral("kolma_pec.carcaca_pesagem_ecotrace")});
        senha = TestPlant::randomPassword(20);
        QFile f(pasta.path() + QStringLiteral("/senha"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(senha.toUtf8());
        f.close();
        ecotrace =
            std::make_unique<Servico>(pasta.path(), QStringLiteral("ecotrace"), QStringLiteral("ecotrace"),
                                      QStringLiteral("integracao@frigodemo.com.br"));
        grading =
            std::make_unique<Servico>(pasta.path(), QStringLiteral("grading"), QStringLiteral("grading"),
                                      QStringLiteral("classificador@frigodemo.com.br"));
    }
    void init()
    {
        failOnUnexpectedWarnings();
        plant->restoreTables();
        plant->exec(QStringLiteral("DELETE FROM kolma_mat.integracao_log"));
        plant->exec(QStringLiteral("UPDATE kolma_mat.integracao_api SET senha = :senha"),
                    {{QStringLiteral("senha"), senha}});
        plant->exec(
            QStringLiteral("UPDATE kolma_mat.integracao_api SET url = :url WHERE id_integracao_api = 1"),
            {{QStringLiteral("url"), ecotrace->url()}});
        plant->exec(
            QStringLiteral("UPDATE kolma_mat.integracao_api SET url = :url WHERE id_integracao_api = 2"),
            {{QStringLiteral("url"), grading->url()}});
        ecotrace->modo(QStringLiteral("ok"));
        grading->modo(QStringLiteral("ok"));
        ecotrace->limpar();
        grading->limpar();
    }
    void cleanupTestCase()
    {
        ecotrace.reset();
        grading.reset();
        library.reset();
        plant.reset();
    }

    // Registry ---------------------------------------------------------------------------------

    void credentials_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("idApi");
        QTest::addColumn<bool>("encontrada");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("porta");
        QTest::newRow("with a port") << "ECOTRACE"
                                     << "http://127.0.0.1:3000" << 0 << true << "127.0.0.1"
                                     << "3000";
        QTest::newRow("without a port")
            << "ECOTRACE"
            << "https://rastreio.planta.local" << 0 << true << "rastreio.planta.local"
            << "";
        QTest::newRow("port with a path") << "ECOTRACE"
                                          << "http://h:3000/x/y" << 0 << true << "h"
                                          << "3000/x/y";
        QTest::newRow("port text of at most 10") << "ECOTRACE"
                                                 << "http://h:3000/abcdefghij" << 0 << true << "h"
                                                 << "3000/abcde";
        QTest::newRow("trailing blanks kept") << "ECOTRACE"
                                              << "http://h:3000  " << 0 << true << "h"
                                              << "3000  ";
        QTest::newRow("blank URL") << "ECOTRACE"
                                   << "" << 0 << true << ""
                                   << "";
        QTest::newRow("mixed-case name found by name") << "EcoTrace"
                                                       << "http://h:1" << 0 << true << "h"
                                                       << "1";
        QTest::newRow("by id whatever the name") << "OUTRA"
                                                 << "http://h:2" << 1 << true << "h"
                                                 << "2";
        QTest::newRow("not registered") << "OUTRA"
                                        << "http://h:2" << 0 << false << ""
                                        << "";
    }
    void credentials()
    {
        QFETCH(QString, nome);
        QFETCH(QString, url);
        QFETCH(int, idApi);
        QFETCH(bool, encontrada);
        QFETCH(QString, host);
        QFETCH(QString, porta);
        plant->exec(
            QStringLiteral(
                "UPDATE kolma_mat.integracao_api SET nome = :nome, url = :url WHERE id_integracao_api = 1"),
            {{QStringLiteral("nome"), nome}, {QStringLiteral("url"), url}});
        const TFMXAutenticacao a(session(), 1, QStringLiteral("ECOTRACE"), idApi);
        QCOMPARE(a.CNPJ(), QStringLiteral("12345678000195"));
        QCOMPARE(a.BASEURL(), encontrada ? url : QString());
        QCOMPARE(a.EMAIL(), encontrada ? QStringLiteral("integracao@frigodemo.com.br") : QString());
        QCOMPARE(a.SENHA(), encontrada ? senha : QString());
        QCOMPARE(a.HOST(), host);
        QCOMPARE(a.PORTA(), porta);
    }

    void companyWithoutPunctuation()
    {
        plant->exec(
            QStringLiteral("UPDATE kolma_fis.empresa SET cgc = '12345678000276' WHERE codigo_empresa = 2"));
        QCOMPARE(TFMXAutenticacao(session(), 2, QStringLiteral("ECOTRACE"), 0).CNPJ(),
                 QStringLiteral("12345678000276"));
        plant->exec(QStringLiteral(
            "UPDATE kolma_fis.empresa SET cgc = '12.345.678/0002-76' WHERE codigo_empresa = 2"));
        QCOMPARE(TFMXAutenticacao(session(), 99, QStringLiteral("ECOTRACE"), 0).CNPJ(), QString());
    }

    void resources_data()
    {
        QTest::addColumn<int>("idApi");
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("recurso"); // accessor
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<int>("ultimoId");
        QTest::addColumn<QString>("erro");
        QTest::newRow("by name") << 0 << ""
                                 << "EnviaClassificacaoAbate"
                                 << "/Ecotrace/EnviaClassificacaoAbate" << 2 << "";
        QTest::newRow("grading by id asks for ConsultaSequencial") << 2 << ""
                                                                   << "ConsultaSequencialIA"
                                                                   << "/grading/sequence" << 9 << "";
        QTest::newRow("path trimmed") << 0
                                      << "UPDATE kolma_mat.integracao_recurso SET stored_procedure = '  /x  "
                                         "' WHERE id_integracao_recurso = 4"
                                      << "AtualizaPesoResgate"
                                      << "/x" << 4 << "";
        QTest::newRow("registered for another integration only")
            << 0 << ""
            << "ConsultaSequencialIA"
            << "" << 0 << "ConsultaSequencial , Recurso não encontrado/não cadastrado";
        QTest::newRow("blank path") << 0
                                    << "UPDATE kolma_mat.integracao_recurso SET stored_procedure = '   ' "
                                       "WHERE id_integracao_recurso = 6"
                                    << "CancelaPeso"
                                    << "" << 0 << "CancelaPeso , Recurso não encontrado/não cadastrado";
        QTest::newRow("name compared with its case")
            << 0
            << "UPDATE kolma_mat.integracao_recurso SET nome_recurso = 'escalaabate' WHERE "
               "id_integracao_recurso = 5"
            << "EscalaAbate"
            << "" << 0 << "EscalaAbate , Recurso não encontrado/não cadastrado";
    }
    void resources()
    {
        QFETCH(int, idApi);
        QFETCH(QString, preparo);
        QFETCH(QString, recurso);
        QFETCH(QString, caminho);
        QFETCH(int, ultimoId);
        QFETCH(QString, erro);
        if (!preparo.isEmpty())
            plant->exec(preparo);
        TFMXRecursosAPI r(session(), QStringLiteral("ECOTRACE"), idApi);
        if (idApi == 0) {
            // A failed lookup does not keep the id of the one before.
            r.EnviaCorrelacionamentoAbate();
            QCOMPARE(r.ULTIMOIDINTEGRACAO(), 1);
        }
        QString obtido;
        QString mensagem;
        try {
            obtido = recurso == QLatin1String("EnviaClassificacaoAbate") ? r.EnviaClassificacaoAbate()
                     : recurso == QLatin1String("ConsultaSequencialIA")  ? r.ConsultaSequencialIA()
                     : recurso == QLatin1String("AtualizaPesoResgate")   ? r.AtualizaPesoResgate()
                     : recurso == QLatin1String("CancelaPeso")           ? r.CancelaPeso()
                                                                         : r.EscalaAbate();
        } catch (const AppError& e) {
            mensagem = e.message();
        }
        QCOMPARE(obtido, caminho);
        QCOMPARE(mensagem, erro);
        QCOMPARE(r.ULTIMOIDINTEGRACAO(), ultimoId);
    }

    void registryFollowsTheConnection()
    {
        TFMXEcoTrace c;
        c.setSQLConexao(&session());
        TFMXRecursosAPI* primeiro = c.RecursoAPI();
        QVERIFY(primeiro);
        c.setSQLConexao(&session());
        QCOMPARE(c.RecursoAPI(), primeiro);
        Connection outra(QStringLiteral("outra"));
        c.setSQLConexao(&outra);
        QVERIFY(c.RecursoAPI() != nullptr);
        c.setSQLConexao(nullptr);
        QVERIFY(!c.RecursoAPI());
    }

    // Mapping ----------------------------------------------------------------------------------

    void mapping_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("classification with nulls")
            << "SELECT NULL::integer AS id_acabamento, NULL::date AS data_abate, NULL::numeric(10,2) AS "
               "id_destino_mercado, "
               "NULL::varchar AS st_genero_animal, NULL::numeric(10,2) AS peso, NULL::integer AS nr_banda"
            << "classificacao"
            << "{\"in_id_acabamento\":0,\"in_id_conformacao\":0,\"in_flag_contusao\":0,\"in_dt_abate\":null,"
               "\"in_id_destino_abate\":0,\"in_id_destino_mercado\":\"0.00\",\"in_st_genero_animal\":\"\","
               "\"in_st_forn_cpf_cnpj\":\"\",\"in_nr_escala_abate\":0,\"in_id_empresa_abate\":\"\",\"in_st_"
               "forn_ie\":\"\","
               "\"in_id_status_integracao\":0,\"in_nr_banda\":0,\"in_id_maturidade\":0,\"in_nr_lote_abate\":"
               "\"\","
               "\"in_id_raca\":0,\"in_nr_sequencial\":0,\"in_nr_sequencial_final\":0,\"in_st_sisbov\":\"\","
               "\"in_st_chip\":\"\",\"in_peso\":\"0.00\",\"in_dif\":\"\",\"in_cod_barra_ind\":\"\"}";
        QTest::newRow("decimals by column type") << "SELECT DATE '2024-05-31' AS DATA_ABATE, 12 AS "
                                                    "SEQUENCIA, 2 AS CARCACA, 3::numeric(10,2) AS PESO, "
                                                    "'45-1' AS ID_LOTE_ECOTRACE"
                                                 << "pesoResgate"
                                                 << "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":12,"
                                                    "\"in_nr_banda\":2,\"in_peso\":\"3.00\","
                                                    "\"in_nr_lote_abate\":\"45-1\"}";
        QTest::newRow("integer weight")
            << "SELECT DATE '2024-05-31' AS DATA_ABATE, 7 AS SEQUENCIA, 1 AS CARCACA, 250 AS PESO"
            << "atualizaPeso"
            << "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":7,\"in_nr_banda\":1,\"in_peso\":250}";
        QTest::newRow("negative decimal, timestamp as date, decimal as integer")
            << "SELECT TIMESTAMP '2024-05-31 23:59:58' AS DATA_ABATE, "
               "-1::numeric(10,3) AS PESO, 250.505::numeric(10,3) "
               "AS SEQUENCIA"
            << "atualizaPeso"
            << "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":"
               "251,\"in_nr_banda\":0,\"in_peso\":\"-1.00\"}";
        QTest::newRow("text needing escapes")
            << "SELECT 'a b:c,d\"e\\f/g</h' || chr(9) || chr(10) || chr(13) || chr(8) || chr(12) || chr(1) "
               "|| "
               "'*@._-$!''()#%&+;=?[]{}~^`|' AS st_forn_ie, 'São João ção€' AS nr_lote_abate, '𝄞' AS forn_nfs"
            << "correlacionamento"
            << "{\"v_dt_abate\":null,\"v_forn_cpf_cnpj\":\"\","
               "\"v_forn_ie\":\"a\\u0020b\\u003Ac\\u002Cd\\\"e\\\\f/g\\u003C\\/"
               "h\\t\\n\\r\\b\\f\\u0001*@._-$!'()"
               "\\u0023\\u0025\\u0026\\u002B\\u003B\\u003D\\u003F\\u005B\\u005D\\u007B\\u007D\\u007E\\u005E\\"
               "u0060"
               "\\u007C\",\"v_forn_nfes\":\"\\uD834\\uDD1E\","
               "\"v_nr_lote_abate\":\"S\\u00E3o\\u0020Jo\\u00E3o\\u0020\\u00E7\\u00E3o\\u20AC\","
               "\"v_nr_sequencial\":0,\"v_nr_sequencial_final\":0,\"v_nr_escala_abate\":0}";
        QTest::newRow("columns matched without case, blank columns never")
            << "SELECT 'x' AS \" \", 'Fazenda' AS propriedade_rural, DATE '1980-01-02' AS "
               "data_nascimento_fornecedor, "
               "'  ' AS data_abate, 40 AS quantidade"
            << "escala"
            << "{\"nr_op\":\"\",\"dt_abate\":null,\"cnpj_emp_destino\":\"\",\"faz_nome\":\"Fazenda\",\"faz_"
               "num_car\":\"\","
               "\"faz_num_incra\":\"\",\"faz_num_lar_lau\":\"\",\"faz_num_licenca_ambiental\":\"\","
               "\"faz_num_licenca_operacao\":\"\",\"faz_num_nirf\":\"\",\"faz_num_sisbov\":\"\",\"faz_"
               "endereco\":\"\","
               "\"faz_cidade\":\"\",\"faz_estado\":\"\",\"faz_cep\":\"\",\"nr_lote_abate\":\"\",\"nr_escala_"
               "abate\":\"\","
               "\"nr_seq_abate\":\"\",\"nr_currais\":\"\",\"mercado\":\"\",\"qtde\":40,\"tipo_animal\":\"\","
               "\"gtas\":\"\","
               "\"prod_nome_razaosocial\":\"\",\"prod_cpf_cnpj\":\"\",\"prod_num_ie\":\"\",\"prod_rg\":\"\","
               "\"prod_rg_orgaoemissor\":\"\",\"prod_dt_nascimento\":\"1980-01-02\",\"prod_endereco\":\"\","
               "\"prod_cidade\":\"\",\"prod_estado\":\"\",\"prod_cep\":\"\",\"prod_email\":\"\","
               "\"dt_alteracao_escala\":null,\"id_monitoramento\":\"\",\"notas_fiscais\":[]}";
        QTest::newRow("numbers and dates as text")
            << "SELECT 12.5::numeric(10,2) AS dt_abate_texto, 3 AS nr_lote_abate, DATE '2024-05-31' AS "
               "nr_sequencial_txt, "
               "'31/05/2024' AS dt_abate, '2' AS nr_lado"
            << "codigoBarras"
            << "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":0,\"in_nr_lote_abate\":\"3\",\"in_nr_"
               "lado\":2}";
        QTest::newRow("every type") << "SELECT true AS b, TIMESTAMP '2024-05-31 07:08:09.123' AS dh, DATE "
                                       "'2024-05-31' AS d, 2.5::float8 AS s, "
                                       "DATE '2024-05-31' AS ds, 10 AS m"
                                    << "tipos"
                                    << "{\"b\":true,\"dh\":\"2024-05-31T07\\u003A08\\u003A09.123\","
                                       "\"d_dh\":\"2024-05-31T00\\u003A00\\u003A00.000\",\"s\":\"2.5\","
                                       "\"ds\":\"31/05/2024\",\"ausente\":false,\"dh_ausente\":null}";
    }
    void mapping()
    {
        QFETCH(QString, sql);
        QFETCH(QString, lista);
        QFETCH(QString, esperado);
        using namespace MapeamentoDadosParaJSON;
        using T = TJSONTipoCampo;
        const TMapeamento tipos{{"b", "b", T::tpBoolean},       {"dh", "dh", T::tpDateTime},
                                {"d", "d_dh", T::tpDateTime},   {"s", "s", T::tpString},
                                {"ds", "ds", T::tpString},      {"m", "dinheiro", T::tpMoney},
                                {"x", "ausente", T::tpBoolean}, {"y", "dh_ausente", T::tpDateTime}};
        const QMap<QString, TMapeamento> listas{
            {QStringLiteral("classificacao"), MapeamentoClassificacaoAbate()},
            {QStringLiteral("pesoResgate"), MapeamentoPesoResgate()},
            {QStringLiteral("atualizaPeso"), MapeamentoAtualizaPeso()},
            {QStringLiteral("correlacionamento"), MapeamentoCorrelacionamento()},
            {QStringLiteral("escala"), MapeamentoEscalaAbate()},
            {QStringLiteral("codigoBarras"), MapeamentoCodigoBarras()},
            {QStringLiteral("tipos"), tipos}};
        const auto ds = dados(sql);
        const bool comNotas = lista == QLatin1String("escala");
        QCOMPARE(
            TFMXEcoTrace::RegistroParaJSON(ds.get(), listas.value(lista), QStringLiteral("[]"), comNotas),
            esperado);
        QCOMPARE(ds->recNo(), 0);
    }

    void mappingArrays()
    {
        QCOMPARE(TFMXEcoTrace::RegistroParaJSON(nullptr, MapeamentoDadosParaJSON::MapeamentoCancelaPeso()),
                 QString());
        const auto vazio = dados(QStringLiteral("SELECT 'x' AS CHAVE_ACESSO WHERE false"));
        QCOMPARE(
            TFMXEcoTrace::DataSetParaJSONArray(vazio.get(), MapeamentoDadosParaJSON::MapeamentoNotaFiscal()),
            QStringLiteral("[]"));
        const auto notas =
            dados(QStringLiteral("SELECT * FROM (VALUES ('3524', 101, 'A'), ('3525', 102, NULL)) "
                                 "v(CHAVE_ACESSO, NUMERO_NOTA_FISCAL_PRODUTOR, SERIE)"));
        const QString array =
            TFMXEcoTrace::DataSetParaJSONArray(notas.get(), MapeamentoDadosParaJSON::MapeamentoNotaFiscal());
        QCOMPARE(array, QStringLiteral("[{\"chave\":\"3524\",\"numero\":\"101\",\"serie\":\"A\"},"
                                       "{\"chave\":\"3525\",\"numero\":\"102\",\"serie\":\"\"}]"));
        QVERIFY(notas->eof());
        // The invoices come last, after every mapped key.
        const auto linha = dados(QStringLiteral("SELECT 1 AS CHAVE_ACESSO"));
        QCOMPARE(TFMXEcoTrace::RegistroParaJSON(linha.get(), MapeamentoDadosParaJSON::MapeamentoNotaFiscal(),
                                                array, true),
                 QStringLiteral("{\"chave\":\"1\",\"numero\":\"\",\"serie\":\"\",\"notas_fiscais\":") +
                     array + QLatin1Char('}'));
        try {
            TFMXEcoTrace::RegistroParaJSON(linha.get(), MapeamentoDadosParaJSON::MapeamentoNotaFiscal(),
                                           QStringLiteral("{\"a\":1}"), true);
            QFAIL("an object is not an invoice list");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("As notas fiscais não formam uma lista JSON."));
        }
        const auto ruim = dados(QStringLiteral("SELECT 'doze' AS SEQUENCIA"));
        try {
            TFMXEcoTrace::RegistroParaJSON(ruim.get(), MapeamentoDadosParaJSON::MapeamentoCancelaPeso());
            QFAIL("text that is no number");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("'doze' não é um valor inteiro válido (coluna SEQUENCIA)."));
        }
    }

    // Answers ----------------------------------------------------------------------------------

    void answers_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("erroHttp");
        QTest::addColumn<QString>("logMensagem");
        QTest::addColumn<bool>("logExecutada");
        QTest::addColumn<bool>("logJson");
        QTest::newRow("error before message") << R"({"error":"x","message":"y"})"
                                              << "x"
                                              << R"({"error":"x","message":"y"})" << true << true;
        QTest::newRow("message") << R"({"message":"y"})"
                                 << "y"
                                 << R"({"message":"y"})" << true << true;
        QTest::newRow("code as text") << R"({"code":5})"
                                      << "5"
                                      << R"({"code":5})" << true << true;
        QTest::newRow("plain text") << "Falha"
                                    << "Falha"
                                    << "Falha" << false << false;
        QTest::newRow("failed") << R"({"success":false,"msg":"m"})"
                                << R"({"success":false,"msg":"m"})"
                                << "m" << false << true;
        QTest::newRow("done") << R"({"success":true,"msg":"m"})"
                              << R"({"success":true,"msg":"m"})"
                              << "m" << true << true;
        QTest::newRow("empty success") << R"({"success":"","msg":"m"})"
                                       << R"({"success":"","msg":"m"})"
                                       << "m" << false << true;
        QTest::newRow("success as text") << R"({"success":"false","msg":7})"
                                         << R"({"success":"false","msg":7})"
                                         << "7" << false << true;
        QTest::newRow("an array") << "[1]"
                                  << "[1]"
                                  << "[1]" << false << false;
    }
    void answers()
    {
        QFETCH(QString, resposta);
        QFETCH(QString, erroHttp);
        QFETCH(QString, logMensagem);
        QFETCH(bool, logExecutada);
        QFETCH(bool, logJson);
        QCOMPARE(RespostaServico::textoErroHttp(resposta), erroHttp);
        const RespostaServico::LeituraLog l = RespostaServico::leituraLog(resposta);
        QCOMPARE(l.mensagem, logMensagem);
        QCOMPARE(l.executada, logExecutada);
        QCOMPARE(l.jsonRetorno, logJson ? resposta : QString());
    }

    void gradingAnswers_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("quality") << R"({"code":false,"data":{"gradingId":3,"gradingName":"X"}})"
                                 << "3 X";
        QTest::newRow("without code") << R"({"data":{"gradingName":"Y"}})"
                                      << "0 Y";
        QTest::newRow("failed") << R"({"code":true,"message":"m"})"
                                << "falha m";
        QTest::newRow("no data") << R"({"code":false})"
                                 << "sem data";
        QTest::newRow("code not a boolean") << R"({"code":"x","data":{}})"
                                            << "Membro \"code\" da resposta não é booleano.";
        QTest::newRow("data not an object") << R"({"data":7})"
                                            << "Membro \"data\" da resposta não é um objeto.";
        QTest::newRow("id not a whole number") << R"({"data":{"gradingId":"3"}})"
                                               << "Membro \"gradingId\" da resposta não é um número inteiro.";
        QTest::newRow("failure without message") << R"({"code":true})"
                                                 << "falha ";
        QTest::newRow("not JSON") << "<html>"
                                  << "Resposta JSON inválida: illegal value (posição 1).";
        QTest::newRow("not an object") << "[]"
                                       << "Resposta JSON inválida: não é um objeto.";
    }
    void gradingAnswers()
    {
        QFETCH(QString, resposta);
        QFETCH(QString, resultado);
        QString obtido;
        try {
            const RespostaServico::QualidadeIA q = RespostaServico::qualidadeIA(resposta);
            obtido = q.falha     ? QStringLiteral("falha ") + q.mensagem
                     : q.semData ? QStringLiteral("sem data")
                                 : QStringLiteral("%1 %2").arg(q.gradingId).arg(q.gradingName);
        } catch (const AppError& e) {
            obtido = e.message();
        }
        QCOMPARE(obtido, resultado);
    }

    void restFailureTexts()
    {
        QCOMPARE(RespostaServico::textoFalhaRest(QStringLiteral("/g"), 201,
                                                 QStringLiteral("{\"message\":\"criado\"}")),
                 QStringLiteral("O Serviço (/g) falhou. Código: 201 Mensagem: criado"));
        QCOMPARE(RespostaServico::textoFalhaRest(QStringLiteral("/g"), 404, QString()),
                 QStringLiteral("O Serviço (/g) falhou. Código: 404 Mensagem: Erro desconhecido"));
        QCOMPARE(RespostaServico::textoFalhaAutenticacaoIA(401, QString()),
                 QStringLiteral("Autenticação falhou. Código: 401 Mensagem:  Erro desconhecido"));
        QCOMPARE(RespostaServico::textoErroAutenticacao(QStringLiteral("negado")),
                 QStringLiteral("Autenticação falhou: negado"));
        // A message that would break the envelope is escaped; any other stands as it is.
        QCOMPARE(RespostaServico::envelopeFalha(QStringLiteral("Não é \"x\" \\ y\r")),
                 QStringLiteral("{\"msg\":\"Não é \\\"x\\\" \\\\ y\\r\",\"success\":false}"));
        const auto p = RespostaServico::parametrosCodigoBarras(
            QStringLiteral("{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":12,\"in_nr_lote_abate\":"
                           "\"45-1\",\"in_nr_lado\":2}"));
        QCOMPARE(
            p.consulta,
            QStringLiteral("in_dt_abate=2024-05-31&in_nr_sequencial=12&in_nr_lote_abate=45-1&in_nr_lado=2"));
        QCOMPARE(p.seq + p.banda + p.lote, QStringLiteral("Sequência: 12 Banda: 2 Lote: 45-1"));
        QCOMPARE(RespostaServico::semEscapesUnicode(
                     QStringLiteral("S\\u00E3o\\u0020Jo\\u00E3o\\u003A\\\\u0041\\u0001")),
                 QStringLiteral("São João:\\\\u0041\\u0001"));
    }

    // Operations -------------------------------------------------------------------------------

    void operations_data()
    {
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("enviado"); // body or query string, as sent and logged
        QTest::addColumn<int>("idRecurso");
        QTest::addColumn<QString>("identificador");
        QTest::addColumn<QString>("mensagem");
        const QString pesoSql = QStringLiteral(
            "SELECT DATE '2024-05-31' AS DATA_ABATE, h AS CARCACA, 12 AS SEQUENCIA, (250 + h)::numeric(10,2) "
            "AS PESO, "
            "'1-1' AS ID_LOTE_ECOTRACE, 7 AS ID_CARCACA_PESAGEM FROM generate_series(1, 2) h ORDER BY h");
        QTest::newRow("classification")
            << "classificacao" << classificacaoSql() << "/Ecotrace/EnviaClassificacaoAbate"
            << "{\"in_id_acabamento\":2,\"in_id_conformacao\":3,\"in_flag_contusao\":0,\"in_dt_abate\":"
               "\"2024-05-31\","
               "\"in_id_destino_abate\":1,\"in_id_destino_mercado\":1,\"in_st_genero_animal\":\"MC\","
               "\"in_st_forn_cpf_cnpj\":\"23456789000200\",\"in_nr_escala_abate\":1,\"in_id_empresa_abate\":"
               "\"1\","
               "\"in_st_forn_ie\":\"101234567\",\"in_id_status_integracao\":0,\"in_nr_banda\":1,\"in_id_"
               "maturidade\":2,"
               "\"in_nr_lote_abate\":\"1-1\",\"in_id_raca\":1,\"in_nr_sequencial\":12,\"in_nr_sequencial_"
               "final\":26,"
               "\"in_st_sisbov\":\"BR123\",\"in_st_chip\":\"\",\"in_peso\":\"250.50\",\"in_dif\":\"N\","
               "\"in_cod_barra_ind\":\"R0000000000012\"}"
            << 2 << "Lote 1-1"
            << "EnviaClassificacaoAbate recebido";
        QTest::newRow("rescue weight sends the current row")
            << "pesoResgate" << pesoSql << "/Ecotrace/AtualizaPesoResgate"
            << "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":12,\"in_nr_banda\":1,\"in_peso\":\"251."
               "00\","
               "\"in_nr_lote_abate\":\"1-1\"}"
            << 4 << "Lote 1-1"
            << "AtualizaPesoResgate recebido";
        QTest::newRow("weight update") << "atualizaPeso" << pesoSql << "/Ecotrace/AtualizaPeso"
                                       << "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":12,\"in_nr_"
                                          "banda\":1,\"in_peso\":\"251.00\"}"
                                       << 8 << "Lote 1-1"
                                       << "AtualizaPeso recebido";
        QTest::newRow("weight cancellation sends the last row")
            << "cancelaPeso" << pesoSql << "/Ecotrace/CancelaPeso"
            << "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":12,\"in_nr_banda\":2,\"in_nr_lote_"
               "abate\":\"1-1\"}"
            << 6 << "Lote 1-1"
            << "CancelaPeso recebido";
        QTest::newRow("correlation")
            << "correlacionamento"
            << "SELECT DATE '2024-05-31' AS data_abate, '23456789000200' AS st_forn_cpf_cnpj, '1012' AS "
               "st_forn_ie, "
               "'3524' AS forn_nfs, '1-1' AS nr_lote_abate, 1 AS nr_sequencial, 15 AS nr_sequencial_final, 1 "
               "AS id_escala_abate"
            << "/Ecotrace/EnviaCorrelacionamentoAbate"
            << "{\"v_dt_abate\":\"2024-05-31\",\"v_forn_cpf_cnpj\":\"23456789000200\",\"v_forn_ie\":\"1012\","
               "\"v_forn_nfes\":\"3524\",\"v_nr_lote_abate\":\"1-1\",\"v_nr_sequencial\":1,\"v_nr_sequencial_"
               "final\":15,"
               "\"v_nr_escala_abate\":1}"
            << 1 << "Lote 1-1"
            << "EnviaCorrelacionamentoAbate recebido";
        QTest::newRow("barcode")
            << "codigoBarras"
            << "SELECT DATE '2024-05-31' AS dt_abate, 12 AS nr_sequencial, '45-1' AS nr_lote_abate, 2 AS "
               "nr_lado, "
               "7 AS ID_CARCACA_PESAGEM"
            << "/Ecotrace/SolicitaCodigoBarras"
            << "in_dt_abate=2024-05-31&in_nr_sequencial=12&in_nr_lote_abate=45-1&in_nr_lado=2" << 3
            << "Sequência: 12 Banda: 2 Lote: 45-1"
            << "Código Solicitado com Sucesso";
        QTest::newRow("grading") << "consultaIA"
                                 << ""
                                 << "/grading/sequence"
                                 << "sequenceNr=0012&sideNr=2&slaughterDt=2024-05-31" << 9 << "Lote 1-1"
                                 << "{\"code\":false,\"data\":{\"gradingId\":3,\"gradingName\":\"PADRAO\"}}";
    }
    void operations()
    {
        QFETCH(QString, operacao);
        QFETCH(QString, sql);
        QFETCH(QString, caminho);
        QFETCH(QString, enviado);
        QFETCH(int, idRecurso);
        QFETCH(QString, identificador);
        QFETCH(QString, mensagem);
        const bool ia = operacao == QLatin1String("consultaIA");
        auto c = cliente(ia ? 2 : 0);
        std::unique_ptr<CachedDataSet> ds = sql.isEmpty() ? nullptr : dados(sql);
        QString retorno;
        bool ok = false;
        if (operacao == QLatin1String("classificacao"))
            ok = c->EnviaClassificaoAbateEcotraceMETODO(ds.get());
        else if (operacao == QLatin1String("pesoResgate"))
            ok = c->AtualizaPesoResgateEcotraceMETODO(ds.get());
        else if (operacao == QLatin1String("atualizaPeso"))
            ok = c->AtualizaPesoEcotraceMETODO(ds.get());
        else if (operacao == QLatin1String("cancelaPeso"))
            ok = c->CancelaPesoEcotraceMETODO(ds.get());
        else if (operacao == QLatin1String("correlacionamento"))
            ok = c->EnviaCorrelacionamentoAbateEcotraceMETODO(ds.get());
        else if (operacao == QLatin1String("codigoBarras"))
            ok = c->SolicitaCodigoBarrasEcotraceMETODO(ds.get());
        else
            ok = c->ConsultaSequencialMETODO_IA(QDate(2024, 5, 31), QStringLiteral("0012"), 2, retorno);
        QVERIFY(ok);

        const QList<QJsonObject> pedidos = (ia ? grading : ecotrace)->registros();
        QCOMPARE(pedidos.size(), 2);
        for (const QJsonObject& p : pedidos)
            QVERIFY2(p.value(QStringLiteral("violations")).toArray().isEmpty(),
                     QJsonDocument(p).toJson(QJsonDocument::Compact).constData());
        QCOMPARE(pedidos.at(0).value(QStringLiteral("credentials")).toBool(), true);
        const QJsonObject& recurso = pedidos.at(1);
        QCOMPARE(recurso.value(QStringLiteral("path")).toString(), caminho);
        QCOMPARE(recurso.value(QStringLiteral("token")).toString(), QStringLiteral("valid"));
        const bool get = ia || operacao == QLatin1String("codigoBarras");
        QCOMPARE(get ? recurso.value(QStringLiteral("query")).toString()
                     : recurso.value(QStringLiteral("body")).toString(),
                 enviado);

        const QList<Entrada> entradas = log();
        QCOMPARE(entradas.size(), 1);
        const Entrada& e = entradas.at(0);
        QCOMPARE(e.idRecurso, idRecurso);
        QCOMPARE(e.chave, idRecurso);
        QCOMPARE(e.envio, enviado);
        QCOMPARE(e.situacao, QStringLiteral("Executada"));
        QCOMPARE(e.identificador, identificador);
        QCOMPARE(e.mensagem, mensagem);
        QCOMPARE(e.retorno, c->MSGRetorno());
        QVERIFY2(QDateTime::fromString(e.datahora, QStringLiteral("dd/MM/yyyy  HH:mm:ss")).isValid(),
                 qPrintable(e.datahora));
        if (ia)
            QCOMPARE(retorno, c->MSGRetorno());
        if (operacao == QLatin1String("codigoBarras")) {
            QCOMPARE(plant
                         ->scalar(QStringLiteral(
                             "SELECT concat_ws('|', id_carcaca_pesagem, codigo_barra, data_abate, "
                             "sequencial, numero_lote_abate, tipo_selo, peso_vivo, peso_carcaca, "
                             "peso_pagadoria, numero_lado) FROM kolma_pec.carcaca_pesagem_ecotrace "
                             "WHERE id_carcaca_pesagem = 7"))
                         .toString(),
                     QStringLiteral("7|789122|31/05/2024|12|45-1|UE|480.5|0|130|2"));
        }
        semSegredos();
    }

    void schedule()
    {
        auto c = cliente();
        const auto escala = dados(QStringLiteral(
            "SELECT 'OP 1' AS NUMERO_ORDEM_PRODUCAO, DATE '2024-05-31' AS DATA_ABATE, p.nome AS "
            "PROPRIEDADE_RURAL, "
            "p.municipio AS PROPRIEDADE_CIDADE, 15 AS QUANTIDADE FROM kolma_pec.propriedade_rural p "
            "WHERE p.id_propriedade_rural IN (1, 2) ORDER BY p.id_propriedade_rural"));
        const auto notas =
            dados(QStringLiteral("SELECT '3524 0001' AS CHAVE_ACESSO, 101 AS NUMERO_NOTA_FISCAL_PRODUTOR, "
                                 "'1' AS SERIE"));
        QVERIFY(c->EscalaAbateEcotraceMETODO(escala.get(), notas.get()));
        const QList<QJsonObject> pedidos = ecotrace->registros();
        QCOMPARE(pedidos.size(), 2);
        QVERIFY2(pedidos.at(1).value(QStringLiteral("violations")).toArray().isEmpty(),
                 QJsonDocument(pedidos.at(1)).toJson().constData());
        const QString corpo = pedidos.at(1).value(QStringLiteral("body")).toString();
        // Blanks and accented letters go as plain characters.
        QVERIFY2(corpo.startsWith(QLatin1String(
                     "[{\"nr_op\":\"OP 1\",\"dt_abate\":\"2024-05-31\",\"cnpj_emp_destino\":\"\","
                     "\"faz_nome\":\"FAZENDA BOA VISTA\"")),
                 qPrintable(corpo));
        QVERIFY(corpo.contains(QLatin1String("\"faz_nome\":\"SITIO SAO JOAO\"")));
        QCOMPARE(corpo.count(QLatin1String(
                     "\"notas_fiscais\":[{\"chave\":\"3524 0001\",\"numero\":\"101\",\"serie\":\"1\"}]}")),
                 2);
        QCOMPARE(log().value(0).envio, corpo);

        // Without rows nothing is sent.
        ecotrace->limpar();
        const auto vazia = dados(QStringLiteral("SELECT 1 AS QUANTIDADE WHERE false"));
        QVERIFY(!c->EscalaAbateEcotraceMETODO(vazia.get(), notas.get()));
        QVERIFY(ecotrace->registros().isEmpty());
        const Entrada e = log().value(1);
        QCOMPARE(e.envio, QStringLiteral("Problema com a geração do JSON em EscalaAbateEcotraceMETODO"));
        QCOMPARE(e.mensagem, QStringLiteral("Não foi possível gerar o JSON em EscalaAbateEcotraceMETODO."));
        QCOMPARE(e.situacao, QStringLiteral("Falha na Execução"));
    }

    void nothingToSend()
    {
        auto c = cliente();
        QVERIFY(!c->AtualizaPesoResgateEcotraceMETODO(nullptr));
        QVERIFY(!c->AtualizaPesoEcotraceMETODO(nullptr));
        QVERIFY(!c->EnviaCorrelacionamentoAbateEcotraceMETODO(nullptr));
        const auto vazio = dados(classificacaoSql(0));
        QVERIFY(!c->EnviaClassificaoAbateEcotraceMETODO(vazio.get()));
        QVERIFY(!c->EnviaClassificaoAbateEcotraceMETODO(nullptr));
        QVERIFY(ecotrace->registros().isEmpty());
        const QList<Entrada> e = log();
        QCOMPARE(e.size(), 3);
        QCOMPARE(e.at(0).envio,
                 QStringLiteral("Problema com a geração do JSON em AtualizaPesoResgateMETODO"));
        QCOMPARE(e.at(0).mensagem,
                 QStringLiteral("Não foi possível gerar o JSON em AtualizaPesoResgateMETODO."));
        QCOMPARE(e.at(0).idRecurso, 4);
        QCOMPARE(e.at(1).envio,
                 QStringLiteral("Problema com a geração do JSON em AtualizaPesoEcotraceMETODO"));
        QCOMPARE(e.at(1).mensagem,
                 QStringLiteral("Não foi possível gerar o JSON em AtualizaPesoEcotraceMETODO."));
        QCOMPARE(e.at(2).envio,
                 QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO"));
        QCOMPARE(e.at(2).situacao, QStringLiteral("Falha na Execução"));

        // A resource that is not registered fails before anything is sent (the correlation logs it).
        plant->exec(
            QStringLiteral("DELETE FROM kolma_mat.integracao_recurso WHERE id_integracao_recurso IN (1, 2)"));
        const auto ds = dados(classificacaoSql());
        try {
            c->EnviaClassificaoAbateEcotraceMETODO(ds.get());
            QFAIL("no resource, no request");
        } catch (const AppError& erro) {
            QCOMPARE(erro.message(),
                     QStringLiteral("EnviaClassificacaoAbate , Recurso não encontrado/não cadastrado"));
        }
        QVERIFY(!c->EnviaCorrelacionamentoAbateEcotraceMETODO(ds.get()));
        QCOMPARE(log().value(3).mensagem,
                 QStringLiteral("EnviaCorrelacionamentoAbate , Recurso não encontrado/não cadastrado"));
        QVERIFY(ecotrace->registros().isEmpty());
    }

    void twoRowsTwoRequests()
    {
        auto c = cliente();
        ecotrace->modo(QStringLiteral("error 3")); // the first row's three attempts fail
        const auto ds = dados(classificacaoSql(2));
        QVERIFY(c->EnviaClassificaoAbateEcotraceMETODO(ds.get()));
        QStringList situacoes;
        for (const Entrada& e : log())
            situacoes << e.situacao + QLatin1Char(' ') +
                             e.envio.section(QLatin1String("\"in_nr_banda\":"), 1).left(1);
        QCOMPARE(situacoes, QStringList({"Falha na Execução 1", "Falha na Execução 1", "Falha na Execução 1",
                                         "Executada 2"}));
    }

    // Attempts ---------------------------------------------------------------------------------

    void attempts_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("resultado");
        QTest::addColumn<QStringList>("situacoes");
        QTest::addColumn<QString>("mensagem"); // of the failures
        QTest::addColumn<int>("recursos");     // resource requests that reached the service
        const QString f = QStringLiteral("Falha na Execução");
        const QString x = QStringLiteral("Executada");
        QTest::newRow("fails twice, then answers")
            << "error 2" << true << QStringList{f, f, x} << "Falha simulada no serviço" << 3;
        QTest::newRow("always fails")
            << "error" << false << QStringList{f, f, f} << "Falha simulada no serviço" << 3;
        QTest::newRow("login refused")
            << "login:refuse-login" << false << QStringList{f, f, f} << "Usuário ou senha inválidos" << 0;
        QTest::newRow("login refused once")
            << "login:refuse-login 1" << true << QStringList{f, x} << "Usuário ou senha inválidos" << 1;
    }
    void attempts()
    {
        QFETCH(QString, modo);
        QFETCH(bool, resultado);
        QFETCH(QStringList, situacoes);
        QFETCH(QString, mensagem);
        QFETCH(int, recursos);
        ecotrace->modo(modo);
        auto c = cliente();
        const auto ds = dados(classificacaoSql());
        QCOMPARE(c->EnviaClassificaoAbateEcotraceMETODO(ds.get()), resultado);
        const QList<Entrada> entradas = log();
        QStringList obtidas;
        for (const Entrada& e : entradas) {
            obtidas << e.situacao;
            QCOMPARE(e.envio.left(20), QStringLiteral("{\"in_id_acabamento\":"));
            QCOMPARE(e.idRecurso, 2);
            if (e.situacao != QLatin1String("Executada")) {
                QCOMPARE(e.mensagem, mensagem);
                QCOMPARE(e.retorno, RespostaServico::envelopeFalha(mensagem));
            }
        }
        QCOMPARE(obtidas, situacoes);
        // A fresh login for every attempt, each token used once.
        int logins = 0;
        int pedidos = 0;
        for (const QJsonObject& p : ecotrace->registros()) {
            if (p.value(QStringLiteral("path")).toString() == QLatin1String("/Ecotrace/Autenticacao")) {
                ++logins;
            } else {
                ++pedidos;
                QCOMPARE(p.value(QStringLiteral("token")).toString(), QStringLiteral("valid"));
            }
        }
        QCOMPARE(logins, situacoes.size());
        QCOMPARE(pedidos, recursos);
        semSegredos();
    }

    void correlationPassesTheThirdFailureOn()
    {
        ecotrace->modo(QStringLiteral("error"));
        auto c = cliente();
        const auto ds = dados(QStringLiteral("SELECT 1 AS nr_sequencial"));
        try {
            c->EnviaCorrelacionamentoAbateEcotraceMETODO(ds.get());
            QFAIL("the third failure reaches the caller");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("Falha simulada no serviço"));
        }
        QCOMPARE(log().size(), 3);
    }

    void tolerantLogin()
    {
        ecotrace->modo(QStringLiteral("login:refuse-login"));
        auto c = cliente();
        QVERIFY(c->CancelaPesoMortoEcotraceMETODO());
        const QList<Entrada> entradas = log();
        QCOMPARE(entradas.size(), 3);
        for (const Entrada& e : entradas) {
            QCOMPARE(e.envio,
                     QStringLiteral(
                         "Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. "));
            QCOMPARE(
                e.retorno,
                QStringLiteral("{\"msg\": \"HTTP 401: Usuário ou senha inválidos\", \"success\": false}"));
            QCOMPARE(e.mensagem, QStringLiteral("HTTP 401: Usuário ou senha inválidos"));
            QCOMPARE(e.idRecurso, 7);
        }
        QCOMPARE(ecotrace->registros().size(), 3); // logins only

        // Logged in, the cancellation goes without a body and without a log entry.
        ecotrace->modo(QStringLiteral("ok"));
        ecotrace->limpar();
        QVERIFY(c->CancelaPesoMortoEcotraceMETODO());
        const QList<QJsonObject> pedidos = ecotrace->registros();
        QCOMPARE(pedidos.size(), 2);
        QCOMPARE(pedidos.at(1).value(QStringLiteral("path")).toString(),
                 QStringLiteral("/Ecotrace/CancelaPesoMorto"));
        QVERIFY(pedidos.at(1).value(QStringLiteral("violations")).toArray().isEmpty());
        QCOMPARE(log().size(), 3);
        semSegredos();
    }

    // Only secrets where they stand are masked: the password as the login body's member (at any
    // level of quoting), the tokens, a URL's user; never a piece of another value that happens to
    // spell the password.
    void secretsMaskedWhereTheyStand_data()
    {
        QTest::addColumn<QString>("segredo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        const QString token = QStringLiteral("0123456789abcdef0123");
        QTest::newRow("a date that spells the password")
            << "2026"
            << R"({"in_dt_abate":"2026-12-17","in_nr_sequencial":2026})"
            << R"({"in_dt_abate":"2026-12-17","in_nr_sequencial":2026})";
        QTest::newRow("the login body") << "2026"
                                        << R"(Recebido: {"email":"a@b","password":"2026"} em 2026)"
                                        << R"(Recebido: {"email":"a@b","password":"********"} em 2026)";
        QTest::newRow("the login body quoted in a JSON answer")
            << "se\"nha"
            << "{\"msg\":\"Recebido: {\\\"password\\\":\\\"se\\\\\\\"nha\\\"}\"}"
            << "{\"msg\":\"Recebido: {\\\"password\\\":\\\"********\\\"}\"}";
        QTest::newRow("a token") << "2026" << QString(QStringLiteral("x-access-token=") + token)
                                 << "x-access-token=********";
        QTest::newRow("a URL's user and password") << "2026"
                                                   << "Socket Error: http://integra:2026@10.0.0.5:3000/x"
                                                   << "Socket Error: http://********@10.0.0.5:3000/x";
    }
    void secretsMaskedWhereTheyStand()
    {
        QFETCH(QString, segredo);
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TFMXEcoTrace::semSegredos(texto, {segredo}, {QStringLiteral("0123456789abcdef0123")}),
                 esperado);
    }

    // A registry URL that carries a user and password is refused with a message that repeats
    // neither, before anything is sent or logged.
    void urlWithUserIsRefused()
    {
        ecotrace->limpar();
        plant->exec(
            QStringLiteral("UPDATE kolma_mat.integracao_api SET url = :url WHERE id_integracao_api = 1"),
            {{QStringLiteral("url"),
              QStringLiteral("http://integra:%1@127.0.0.1:%2").arg(senha).arg(ecotrace->porta)}});
        QString mensagem;
        try {
            const TFMXAutenticacao a(session(), 1, QStringLiteral("ECOTRACE"), 0);
        } catch (const AppError& e) {
            mensagem = e.message();
        }
        QCOMPARE(mensagem, TFMXAutenticacao::mensagemUsuarioNaUrl(QStringLiteral("ECOTRACE")));
        QVERIFY(!mensagem.contains(senha));
        QVERIFY(TFMXAutenticacao::temUsuarioNaUrl(QStringLiteral("https://u@h/x")));
        QVERIFY(!TFMXAutenticacao::temUsuarioNaUrl(QStringLiteral("http://h:3000/a@b")));
        QVERIFY(ecotrace->registros().isEmpty());
        semSegredos();
    }

    // A service that repeats what it got (the login's password, the token) in its error.
    void secretsNeverLeave_data()
    {
        QTest::addColumn<bool>("ia");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("oculto"); // what the log shows in place of the secret
        QTest::newRow("login") << false << "login:echo"
                               << "\"password\":\"********\"";
        QTest::newRow("token") << false << "echo"
                               << "x-access-token=********";
        QTest::newRow("grading login") << true << "login:echo"
                                       << "\"password\":\"********\"";
        QTest::newRow("bearer token") << true << "echo"
                                      << "Authorization=Bearer ********";
    }
    void secretsNeverLeave()
    {
        QFETCH(bool, ia);
        QFETCH(QString, modo);
        QFETCH(QString, oculto);
        (ia ? grading : ecotrace)->modo(modo);
        auto c = cliente(ia ? 2 : 0);
        QString mensagem;
        if (ia) {
            QString retorno;
            QVERIFY(!c->ConsultaSequencialMETODO_IA(QDate(2024, 5, 31), QStringLiteral("12"), 1, retorno));
        } else {
            const auto ds = dados(QStringLiteral("SELECT 1 AS nr_sequencial"));
            try {
                c->EnviaCorrelacionamentoAbateEcotraceMETODO(ds.get());
            } catch (const AppError& e) {
                mensagem = e.message();
            }
            QVERIFY(mensagem.contains(oculto));
            QVERIFY(!mensagem.contains(senha));
        }
        const QList<Entrada> entradas = log();
        QCOMPARE(entradas.size(), 3);
        for (const Entrada& e : entradas)
            QVERIFY2(e.mensagem.contains(oculto), qPrintable(e.mensagem));
        semSegredos();
    }

    // Failures ---------------------------------------------------------------------------------

    void failures_data()
    {
        QTest::addColumn<bool>("ia");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("resultado");
        QTest::addColumn<QString>("mensagem"); // of the first log entry; "~" starts a prefix
        QTest::addColumn<QString>("situacao");
        QTest::newRow("HTTP error with an envelope")
            << false << "error" << false << "Falha simulada no serviço"
            << "Falha na Execução";
        QTest::newRow("HTTP error in plain text")
            << false << "error-plain" << false << "Falha simulada no serviço"
            << "Falha na Execução";
        QTest::newRow("login answer not JSON")
            << false << "login:garbage" << false << "~Resposta JSON inválida: "
            << "Falha na Execução";
        QTest::newRow("login answer without token")
            << false << "login:no-members" << false << "Membro \"token\" não encontrado na resposta."
            << "Falha na Execução";
        QTest::newRow("login token of the wrong type")
            << false << "login:wrong-types" << false << "Membro \"token\" da resposta não é um texto."
            << "Falha na Execução";
        QTest::newRow("login HTTP error") << false << "login:error" << false << "Falha simulada no serviço"
                                          << "Falha na Execução";
        QTest::newRow("login HTTP error in plain text")
            << false << "login:error-plain" << false << "Autenticação falhou: Falha simulada no serviço"
            << "Falha na Execução";
        // The service's answers are not interpreted: a 200 is a delivery; the log says what came.
        QTest::newRow("answer not JSON") << false << "garbage" << true << "<html>resposta que não é JSON"
                                         << "Falha na Execução";
        QTest::newRow("answer with members of the wrong types")
            << false << "wrong-types 1" << true << "{\"a\":1}"
            << "Executada";
        QTest::newRow("grading HTTP error")
            << true << "error" << false
            << "O Serviço (/grading/sequence) falhou. Código: 500 Mensagem: Falha simulada no serviço"
            << "Falha na Execução";
        QTest::newRow("grading HTTP error in plain text")
            << true << "error-plain" << false << "~Resposta JSON inválida: "
            << "Falha na Execução";
        QTest::newRow("grading login refused")
            << true << "login:refuse-login" << false
            << "Autenticação falhou. Código: 401 Mensagem: Usuário ou senha inválidos"
            << "Falha na Execução";
        QTest::newRow("grading login not JSON")
            << true << "login:garbage" << false << "~Resposta JSON inválida: "
            << "Falha na Execução";
        QTest::newRow("grading answer not JSON")
            << true << "garbage" << true << "<html>resposta que não é JSON"
            << "Falha na Execução";
    }
    void failures()
    {
        QFETCH(bool, ia);
        QFETCH(QString, modo);
        QFETCH(bool, resultado);
        QFETCH(QString, mensagem);
        QFETCH(QString, situacao);
        (ia ? grading : ecotrace)->modo(modo);
        auto c = cliente(ia ? 2 : 0);
        QString retorno;
        const auto ds = dados(classificacaoSql());
        const bool ok =
            ia ? c->ConsultaSequencialMETODO_IA(QDate(2024, 5, 31), QStringLiteral("12"), 1, retorno)
               : c->EnviaClassificaoAbateEcotraceMETODO(ds.get());
        QCOMPARE(ok, resultado);
        const QList<Entrada> entradas = log();
        QCOMPARE(entradas.size(), resultado ? 1 : 3);
        const Entrada& e = entradas.at(0);
        if (mensagem.startsWith(QLatin1Char('~')))
            QVERIFY2(e.mensagem.startsWith(mensagem.mid(1)), qPrintable(e.mensagem));
        else
            QCOMPARE(e.mensagem, mensagem);
        QCOMPARE(e.situacao, situacao);
        QCOMPARE(retorno.isEmpty(), !(ia && resultado));
        semSegredos();
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("stalled answer") << "stall"
                                        << "Tempo esgotado aguardando a resposta de 127.0.0.1:%1.";
        QTest::newRow("stalled login")
            << "login:stall"
            << "Autenticação falhou: Tempo esgotado aguardando a resposta de 127.0.0.1:%1.";
        QTest::newRow("refused connection") << "refuse 2500"
                                            << "Autenticação falhou: Socket Error - Servidor não Localizado";
    }
    void unreachable()
    {
        QFETCH(QString, modo);
        QFETCH(QString, mensagem);
        ecotrace->modo(modo);
        auto c = cliente();
        const auto ds = dados(classificacaoSql());
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(!c->EnviaClassificaoAbateEcotraceMETODO(ds.get()));
        // Three attempts, each bounded by the one-second time-outs.
        QVERIFY2(relogio.elapsed() < 8000, qPrintable(QString::number(relogio.elapsed())));
        const QList<Entrada> entradas = log();
        QCOMPARE(entradas.size(), 3);
        const QString esperada =
            mensagem.contains(QLatin1String("%1")) ? mensagem.arg(ecotrace->porta) : mensagem;
        for (const Entrada& e : entradas)
            QCOMPARE(e.mensagem, esperada);
        if (modo.startsWith(QLatin1String("refuse")))
            QVERIFY(listening(ecotrace->porta));
    }

    void refusedForAWhile()
    {
        ecotrace->modo(QStringLiteral("refuse 1500"));
        auto c = cliente();
        const auto ds = dados(classificacaoSql());
        QVERIFY(!c->EnviaClassificaoAbateEcotraceMETODO(ds.get()));
        QVERIFY(listening(ecotrace->porta));
        ds->first();
        QVERIFY(c->EnviaClassificaoAbateEcotraceMETODO(ds.get()));
    }

    // Transport --------------------------------------------------------------------------------

    void httpsWithTheSystemStore()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is not installed");
        const QString cert = pasta.path() + QStringLiteral("/cert.pem");
        const QString key = pasta.path() + QStringLiteral("/key.pem");
        QProcess gerar;
        gerar.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                              QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                              QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                              QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        QVERIFY(gerar.waitForFinished(30000));
        QCOMPARE(gerar.exitCode(), 0);
        Servico seguro(pasta.path(), QStringLiteral("ecotrace-tls"), QStringLiteral("ecotrace"),
                       QStringLiteral("integracao@frigodemo.com.br"),
                       {QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key});
        plant->exec(
            QStringLiteral("UPDATE kolma_mat.integracao_api SET url = :url WHERE id_integracao_api = 1"),
            {{QStringLiteral("url"), seguro.url(QStringLiteral("https"))}});
        const auto ds = dados(classificacaoSql());
        // A certificate that the store does not know is refused.
        QVERIFY(!cliente()->EnviaClassificaoAbateEcotraceMETODO(ds.get()));
        QVERIFY(seguro.registros().isEmpty());
        QVERIFY2(log().value(0).mensagem.startsWith(QStringLiteral("Autenticação falhou: ")),
                 qPrintable(log().value(0).mensagem));

        const QSslConfiguration antes = QSslConfiguration::defaultConfiguration();
        QSslConfiguration confiando = antes;
        confiando.addCaCertificates(cert);
        QSslConfiguration::setDefaultConfiguration(confiando);
        ds->first();
        const bool ok = cliente()->EnviaClassificaoAbateEcotraceMETODO(ds.get());
        QSslConfiguration::setDefaultConfiguration(antes);
        QVERIFY(ok);
        QCOMPARE(seguro.registros().size(), 2);
    }

    // One client, its network access and its own connection on a worker thread while this
    // thread goes on.
    void onAWorkerThread()
    {
        bool ok = false;
        QString erro;
        const QString servidor = plant->serverName();
        const QString usuario = plant->operatorUser();
        const QString senhaOperador = plant->operatorPassword();
        std::unique_ptr<QThread> trabalho(QThread::create([&] {
            try {
                TGlobal_Library propria(QStringLiteral("trace-worker"));
                propria.DBXConnection.setDatabase(servidor);
                propria.DBXConnection.setUserName(usuario);
                propria.DBXConnection.setPassword(senhaOperador);
                propria.DBXConnection.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
                propria.DBXConnection.open();
                TFMXEcoTrace c;
                c.CodigoEmpresaAutenticacao = 1;
                c.setSQLConexao(&propria.DBXConnection);
                c.Identificador = QStringLiteral("worker");
                CachedDataSet ds;
                ds.open(propria.DBXConnection, classificacaoSql());
                ok = c.EnviaClassificaoAbateEcotraceMETODO(&ds);
            } catch (const AppError& e) {
                erro = e.message();
            }
        }));
        trabalho->start();
        QVERIFY(QTest::qWaitFor([&] { return trabalho->isFinished(); }, 10000));
        QVERIFY2(ok, qPrintable(erro));
        QCOMPARE(log().value(0).identificador, QStringLiteral("worker"));
    }
};

QTEST_GUILESS_MAIN(TestTrace)
#include "tst_trace.moc"
