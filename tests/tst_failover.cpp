// The line on a primary and its streaming standby, both made here on 127.0.0.1: the station's
// settings name both servers, the primary dies in the middle of a run of saves and the standby is
// promoted; the hand-offs the saves queued meanwhile reach the traceability service once it is
// back, sent by the station's sender from the promoted server; and a station whose settings reach
// only a standby refuses to start.
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "support/EstacaoSemTela.h"
#include "support/LocalCluster.h"
#include "support/ServiceSimulator.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"
#include "trace/EnvioEcoTrace.h"
#include "trace/EnvioEmSegundoPlano.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

namespace {
const QString kBanco = QStringLiteral("plant");
constexpr int kPrimeiroCracha = 5000;
constexpr int kCarcacas = 14;

QString servidores(const QList<int>& portas)
{
    QStringList hosts;
    QStringList numeros;
    for (int porta : portas) {
        hosts << QStringLiteral("127.0.0.1");
        numeros << QString::number(porta);
    }
    return QStringLiteral("host=%1 port=%2 dbname=%3")
        .arg(hosts.join(QLatin1Char(',')), numeros.join(QLatin1Char(',')), kBanco);
}
} // namespace

class TestFailover : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    std::unique_ptr<LocalCluster> primario;
    std::unique_ptr<LocalCluster> espera;
    std::unique_ptr<ServiceSimulator> ecotrace;

    void criarPlanta()
    {
        QProcess processo;
        processo.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& par : primario->environment())
            env.insert(par.section(QLatin1Char('='), 0, 0), par.section(QLatin1Char('='), 1));
        env.remove(QStringLiteral("PGPASSWORD"));
        processo.setProcessEnvironment(env);
        processo.start(qEnvironmentVariable("KOLMA_SOURCE_DIR") + QStringLiteral("/db/create-plant.sh"),
                       {kBanco, QStringLiteral("--demo")});
        QVERIFY(processo.waitForFinished(180000));
        QVERIFY2(processo.exitCode() == 0, processo.readAll().constData());
        // The save alone, as bench_save runs it (no chambers to fill), on carcasses of a lot of
        // their own, each with a weighing whose classification columns are still empty.
        primario->psql(
            kBanco,
            QStringLiteral(
                "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = "
                "0, "
                "utiliza_apontamento_ocorrencia = 0 WHERE codigo_empresa = 1;"
                "CREATE TEMPORARY TABLE lote AS SELECT * FROM kolma_pec.lote_abate WHERE id_lote_abate = 1;"
                "UPDATE lote SET id_lote_abate = 900, numero_lote = 900;"
                "INSERT INTO kolma_pec.lote_abate SELECT * FROM lote;"
                "INSERT INTO kolma_pec.lote_abate_curral (id_lote_abate, numero_curral, quantidade) "
                "SELECT 900, numero_curral, quantidade FROM kolma_pec.lote_abate_curral WHERE id_lote_abate "
                "= 1;"
                "INSERT INTO kolma_pec.registro_abate (id_registro_abate, codigo_empresa, data_abate, "
                "id_lote_abate, "
                "sequencia_abate, cracha, sexo, id_raca, id_dia, id_especie, id_idade, procedencia_final, "
                "procedencia_final_b, classificado, classificado_banda_b) "
                "SELECT 9000 + k, 1, CURRENT_DATE, 900, %2 + k, (%2 + k)::text || '/' || (%2 + k), 'M', 2, "
                "0, 1, 2, 1, "
                "1, 0, 0 FROM generate_series(1, %1) k;"
                "INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, codigo_empresa, "
                "data_abate, "
                "nome_terminal, local_pesagem_dif, peso1, peso2) "
                "SELECT 9000 + k, 900, 1, CURRENT_DATE, 'BALANCA01', 'A', 130, 128 FROM generate_series(1, "
                "%1) k;")
                .arg(kCarcacas)
                .arg(kPrimeiroCracha));
        // ECOTRACE is the fake service; its password is this run's.
        const QString senha = TestPlant::randomPassword(20);
        QFile arquivo(pasta.filePath(QStringLiteral("senha")));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(senha.toUtf8());
        arquivo.close();
        ecotrace = std::make_unique<ServiceSimulator>(QStringLiteral(KOLMA_SERVICE_SIM), pasta.path(),
                                                      QStringLiteral("ecotrace"),
                                                      QStringLiteral("integracao@frigodemo.com.br"));
        primario->psql(kBanco, QStringLiteral("UPDATE kolma_mat.integracao_api SET senha = '%1', url = '%2' "
                                              "WHERE nome = 'ECOTRACE'")
                                   .arg(senha, ecotrace->url()));
    }

    // The queue as "record/half" in order.
    static QString fila(Connection& c)
    {
        return Query(c, QStringLiteral("SELECT string_agg(id_registro_abate || '/' || nr_banda, ' ' "
                                       "ORDER BY id_envio_rastreabilidade) "
                                       "FROM kolma_pec.envio_rastreabilidade"))
            .scalar()
            .toString();
    }
    static int naoEnviados(Connection& c)
    {
        return Query(c, QStringLiteral("SELECT count(*) FROM kolma_pec.envio_rastreabilidade "
                                       "WHERE situacao <> 'E'"))
            .scalar()
            .toInt();
    }

    // Waits until the standby confirms what the primary commits.
    void esperarReplicaSincrona()
    {
        primario->psql(QStringLiteral("postgres"),
                       QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = '*'"));
        primario->psql(QStringLiteral("postgres"), QStringLiteral("SELECT pg_reload_conf()"));
        QTRY_COMPARE_WITH_TIMEOUT(
            primario->psql(QStringLiteral("postgres"),
                           QStringLiteral("SELECT string_agg(sync_state, ',') FROM pg_stat_replication")),
            QStringLiteral("sync"), 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        QVERIFY2(QFile::exists(QStringLiteral("/usr/lib/postgresql/15/bin/pg_basebackup")),
                 "PostgreSQL 15 server tools are missing");
        // Secrets of this test's plant, when the run has none.
        if (qEnvironmentVariableIsEmpty("KOLMA_ROLE_PASSWORD"))
            qputenv("KOLMA_ROLE_PASSWORD", TestPlant::randomPassword(29).toUpper().toLatin1());
        if (qEnvironmentVariableIsEmpty("KOLMA_DEMO_PASSWORD"))
            qputenv("KOLMA_DEMO_PASSWORD", TestPlant::randomPassword().toLatin1());
        qputenv("ClientName", "ESTACAO01");
        try {
            primario = std::make_unique<LocalCluster>(pasta.path(), QStringLiteral("primario"));
            espera = std::make_unique<LocalCluster>(pasta.path(), QStringLiteral("espera"));
            primario->initPrimary();
            primario->start();
            criarPlanta();
            espera->initStandbyOf(*primario);
            espera->start();
        } catch (const std::exception& erro) {
            QFAIL(erro.what());
        }
        esperarReplicaSincrona();
    }
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase()
    {
        ecotrace.reset();
        espera.reset();
        primario.reset();
    }

    // SERVER NAME with several servers: the station works on the one that takes writes, and
    // refuses to start, naming the server, when its settings reach only a standby.
    void onlyThePrimaryTakesTheStation_data()
    {
        const int p = primario->port();
        const int s = espera->port();
        const int morto = LocalCluster::freePort();
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<int>("porta"); // where the session lands; 0: refused
        QTest::newRow("standby first") << servidores({s, p}) << p;
        QTest::newRow("uri, standby first")
            << QStringLiteral("postgresql://127.0.0.1:%1,127.0.0.1:%2/%3").arg(s).arg(p).arg(kBanco) << p;
        QTest::newRow("standby alone") << servidores({s}) << 0;
        QTest::newRow("standby and a dead server") << servidores({morto, s}) << 0;
        QTest::newRow("standby asked for any server")
            << servidores({s, p}) + QStringLiteral(" target_session_attrs=any") << 0;
    }
    void onlyThePrimaryTakesTheStation()
    {
        QFETCH(QString, servidor);
        QFETCH(int, porta);
        TGlobal_Library library;
        Connection& c = library.DBXConnection;
        c.setDatabase(servidor);
        c.setUserName(QStringLiteral("operador"));
        c.setPassword(qEnvironmentVariable("KOLMA_DEMO_PASSWORD"));
        c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        try {
            c.open();
            QVERIFY2(porta != 0, "a station started on a standby");
            QCOMPARE(Query(c, QStringLiteral("SELECT inet_server_port()")).scalar().toInt(), porta);
            QCOMPARE(EmpresaAtual(c), 1);
        } catch (const DbError& erro) {
            QVERIFY2(porta == 0, erro.what());
            QCOMPARE(erro.message(),
                     Connection::readOnlyServerText(QStringLiteral("127.0.0.1:%1").arg(espera->port())));
            QVERIFY(!erro.message().contains(qEnvironmentVariable("KOLMA_DEMO_PASSWORD")));
            QVERIFY(!c.isOpen());
        }
    }

    // The primary dies in the middle of a run of saves and the standby is promoted: each save
    // stands whole or is refused with the lost-connection message, nothing reported saved is
    // missing on the new primary, and the station goes on there without a restart. Its sender
    // runs all along with the traceability service down: it loses its sessions with the primary,
    // finds the promoted server by itself, and once the service is back every hand-off queued
    // before or after the promotion is sent once, in order, and marked sent there.
    void primaryLostWhileSaving()
    {
        // Every reconnect that fails during the outage is logged as a warning, and so are the
        // service's outage and return: expected here.
        QLoggingCategory::setFilterRules(
            QStringLiteral("kolma.data.warning=false\nkolma.trace.warning=false"));
        const auto regras = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        EstacaoSemTela estacao(servidores({primario->port(), espera->port()}), QStringLiteral("operador"),
                               qEnvironmentVariable("KOLMA_DEMO_PASSWORD"));
        Connection& c = estacao.library.DBXConnection;
        QCOMPARE(Query(c, QStringLiteral("SELECT inet_server_port()")).scalar().toInt(), primario->port());

        ecotrace->modo(QStringLiteral("refuse"));
        RemetenteRastreabilidade::Configuracao configuracao;
        configuracao.login = c.login();
        configuracao.estacao = QStringLiteral("ESTACAO01");
        configuracao.intervaloMs = 100;
        configuracao.primeiraPausa = 0.1;
        configuracao.pausaMaxima = 0.5;
        configuracao.sondaMs = 200;
        EnvioEmSegundoPlano remetente(configuracao, [] { return std::make_unique<EnvioEcoTrace>(); });
        estacao.rastreabilidade->acordarRemetente = [&remetente] { remetente.acordar(); };
        remetente.iniciar();

        std::atomic<int> salvas{0};
        std::atomic<bool> remetenteTentou{false}; // the sender's sessions are on the primary
        std::atomic<bool> promovido{false};
        std::string falhaFailover;
        std::thread failover([&] {
            while (salvas.load() < 6 || !remetenteTentou.load())
                QThread::msleep(5);
            try {
                primario->stopImmediately();
                QThread::msleep(500); // the line reads on meanwhile
                espera->promote();
            } catch (const std::exception& erro) {
                falhaFailover = erro.what();
            }
            promovido = true;
        });
        const auto junta = qScopeGuard([&] {
            salvas = 1000;
            remetenteTentou = true;
            failover.join();
        });

        int recusas = 0;
        int depoisDaPromocao = 0;
        QElapsedTimer prazo;
        prazo.start();
        for (int k = 1; k <= kCarcacas; ++k) {
            for (const QString& banda : {QStringLiteral("A"), QStringLiteral("B")}) {
                QStringList recusasDaBanda;
                for (;;) {
                    QVERIFY2(prazo.elapsed() < 90000, "the station did not go on after the failover");
                    const bool antes = promovido.load();
                    const EstacaoSemTela::Resultado r =
                        estacao.ler(QString::number(kPrimeiroCracha + k), banda);
                    if (r == EstacaoSemTela::Resultado::Salva) {
                        // After the commit only the hand-off's check speaks, when the session
                        // was lost right after it, and says the half was saved.
                        for (const QString& m : std::as_const(estacao.tela.mensagens))
                            QVERIFY2(m.startsWith(GravacaoClassificacao::mensagemGravadaSem({})) &&
                                         m.contains(DbError::connectionLostText()),
                                     qPrintable(m));
                        // The first hand-off fails at least once on the primary before the
                        // failover (which waits for this) cuts the sender's sessions.
                        if (!remetenteTentou) {
                            QTRY_VERIFY_WITH_TIMEOUT(
                                Query(c, QStringLiteral("SELECT count(*) > 0 FROM "
                                                        "kolma_pec.envio_rastreabilidade "
                                                        "WHERE tentativas > 0"))
                                    .scalar()
                                    .toBool(),
                                15000);
                            remetenteTentou = true;
                        }
                        ++salvas;
                        if (antes)
                            ++depoisDaPromocao;
                        break;
                    }
                    // Already classified: only a save whose commit went unanswered may stand after
                    // a refusal, and the station said it could not tell (the reads refused during
                    // the outage came after).
                    if (r == EstacaoSemTela::Resultado::JaLida) {
                        QVERIFY2(recusasDaBanda.contains(
                                     GravacaoClassificacao::mensagemConexaoPerdidaNaConfirmacao()),
                                 qPrintable(recusasDaBanda.join(QLatin1String(" | "))));
                        break;
                    }
                    QVERIFY2(!estacao.tela.mensagens.isEmpty(), "a save failed without a message");
                    for (const QString& m : std::as_const(estacao.tela.mensagens))
                        QVERIFY2(m.startsWith(DbError::connectionLostText()), qPrintable(m));
                    recusasDaBanda << estacao.tela.mensagens;
                    ++recusas;
                    QThread::msleep(100); // the operator reads the label again
                }
            }
        }
        QVERIFY(promovido.load());
        QVERIFY2(falhaFailover.empty(), falhaFailover.c_str());
        QVERIFY(recusas > 0);
        QVERIFY(depoisDaPromocao > 0);
        // Same session object, now on the promoted server.
        QCOMPARE(Query(c, QStringLiteral("SELECT inet_server_port()")).scalar().toInt(), espera->port());
        QCOMPARE(Query(c, QStringLiteral("SELECT pg_is_in_recovery()")).scalar().toBool(), false);

        // On the new primary every half is classified, each with its weighing: a half reported
        // saved was never read again, so one lost with the old primary would be missing here.
        const QStringList linhas =
            espera
                ->psql(kBanco,
                       QStringLiteral(
                           "SELECT r.id_registro_abate - 9000, r.classificado, r.classificado_banda_b, "
                           "(r.id_carcaca_pesagem IS NOT NULL AND p.id_especie_gado IS NOT NULL)::int, "
                           "(p.id_tipificacao_gado_b IS NOT NULL)::int "
                           "FROM kolma_pec.registro_abate r LEFT JOIN kolma_pec.carcaca_pesagem p "
                           "ON p.id_carcaca_pesagem = r.id_carcaca_pesagem "
                           "WHERE r.id_lote_abate = 900 ORDER BY 1"))
                .split(QLatin1Char('\n'));
        QCOMPARE(linhas.size(), kCarcacas);
        for (const QString& linha : linhas) {
            const QStringList v = linha.split(QLatin1Char('|'));
            QCOMPARE(v.size(), 5);
            QCOMPARE(v.at(1), QStringLiteral("1"));
            QCOMPARE(v.at(2), QStringLiteral("1"));
            QVERIFY2(v.at(3) == QLatin1String("1") && v.at(4) == QLatin1String("1"),
                     qPrintable(QStringLiteral("carcass %1 classified without its weighing").arg(v.at(0))));
        }

        // Each half saved has its hand-offs on the new primary, in the order of the saves (half
        // 1 for "A"; halves 1 and 2 for "B"), none sent while the service was down.
        QStringList esperado;
        for (int k = 1; k <= kCarcacas; ++k)
            esperado << QStringLiteral("%1/1").arg(9000 + k) << QStringLiteral("%1/1").arg(9000 + k)
                     << QStringLiteral("%1/2").arg(9000 + k);
        QCOMPARE(fila(c), esperado.join(QLatin1Char(' ')));
        QCOMPARE(naoEnviados(c), esperado.size());
        QVERIFY(ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate")).isEmpty());

        // The service is back: the sender, still the one started on the old primary, sends them
        // once each, each record's in order.
        ecotrace->modo(QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(naoEnviados(c), 0, 60000);
        QVERIFY(remetente.parar());
        QStringList recebidos;
        for (const QJsonObject& pedido : ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate"))) {
            QCOMPARE(pedido.value(QStringLiteral("violations")).toArray().size(), 0);
            const QJsonObject corpo =
                QJsonDocument::fromJson(pedido.value(QStringLiteral("body")).toString().toUtf8()).object();
            recebidos << QStringLiteral("%1/%2")
                             .arg(corpo.value(QStringLiteral("in_cod_barra_ind")).toString().mid(1).toInt())
                             .arg(corpo.value(QStringLiteral("in_nr_banda")).toInt());
        }
        // Each record's requests in the order they were queued (records do not wait for one another).
        QCOMPARE(recebidos.size(), esperado.size());
        for (int k = 1; k <= kCarcacas; ++k) {
            const QString registro = QStringLiteral("%1/").arg(9000 + k);
            auto doRegistro = [&registro](const QStringList& lista) {
                QStringList r;
                for (const QString& e : lista)
                    if (e.startsWith(registro))
                        r << e;
                return r;
            };
            QCOMPARE(doRegistro(recebidos), doRegistro(esperado));
        }
        QCOMPARE(espera->psql(kBanco, QStringLiteral("SELECT string_agg(DISTINCT estacao_envio, ',') "
                                                     "FROM kolma_pec.envio_rastreabilidade")),
                 QStringLiteral("ESTACAO01"));
    }
};

QTEST_GUILESS_MAIN(TestFailover)
#include "tst_failover.moc"
