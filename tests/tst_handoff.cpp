// The station's hand-off to the traceability service and the automatic grading, on the test plant:
// what a save queues in its own transaction, what reaches the service and when, the senders of
// several stations on one queue, a station that stops or dies with requests waiting, the count on
// the screen, and the grading answers with a wait that keeps the screen painting.
// Real PostgreSQL and real widgets offscreen; the service side is a double at the delivery seam.
#include "data/AppError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/save/RastreabilidadeGravacao.h"
#include "station/screen/RastreabilidadeEstacao.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "support/ModalWatcher.h"
#include "support/ServiceSimulator.h"
#include "support/StationFixture.h"
#include "support/TestPlant.h"
#include "trace/ClienteHttp.h"
#include "trace/EnvioEcoTrace.h"
#include "trace/EnvioEmSegundoPlano.h"
#include "trace/FilaRastreabilidade.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProgressDialog>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace {
const QStringList kTabelas =
    StationFixture::saveTables() +
    QStringList{QStringLiteral("kolma_pec.envio_rastreabilidade"), QStringLiteral("kolma_mat.integracao_api"),
                QStringLiteral("kolma_mat.integracao_log"), QStringLiteral("kolma_pec.lote_abate")};

// The service as the stations' senders see it: what it received, by whom, and whether it answers.
struct Servico {
    QMutex mutex;
    QStringList recebidos; // "record/half/kind" in arrival order
    QStringList remetentes;
    std::atomic<bool> foraDoAr{false};
    std::atomic<bool> segurar{false}; // the next delivery waits at the gate
    std::atomic<int> segurando{0};
    QSemaphore portao;
    std::atomic<int> demoraMs{0};
    QString falhaConferencia;
    QStringList threadsErradas; // deliveries made on the screen's thread or its connection

    QStringList lista()
    {
        QMutexLocker trava(&mutex);
        return recebidos;
    }
};

QString chave(const EnvioPendente& e)
{
    return QStringLiteral("%1/%2/%3")
        .arg(e.idRegistroAbate)
        .arg(e.nrBanda)
        .arg(e.tipo == EnvioPendente::Tipo::PesoResgate ? QLatin1Char('P') : QLatin1Char('C'));
}

class EnvioDuplo : public EnvioRastreabilidade {
public:
    EnvioDuplo(std::shared_ptr<Servico> servico, QString nome)
        : s(std::move(servico)), m_nome(std::move(nome))
    {
    }

    void confere(Connection& conexao, const EnvioPendente&) override
    {
        // The check reads the plant on the station's connection, like the real one.
        Query(conexao, QStringLiteral("SELECT 1")).exec();
        if (!s->falhaConferencia.isEmpty())
            throw AppError(s->falhaConferencia);
    }
    Retorno envia(Connection& conexao, const EnvioPendente& envio) override
    {
        if (QThread::currentThread() == qApp->thread() || &conexao == &Global_Library->DBXConnection) {
            QMutexLocker trava(&s->mutex);
            s->threadsErradas << chave(envio);
        }
        Query(conexao, QStringLiteral("SELECT 1")).exec();
        if (s->segurar.exchange(false)) {
            ++s->segurando;
            s->portao.acquire();
        }
        if (s->demoraMs > 0)
            QThread::msleep(s->demoraMs);
        if (s->foraDoAr)
            return {Resultado::NaoEnviado, QStringLiteral("Socket Error - Servidor não Localizado")};
        QMutexLocker trava(&s->mutex);
        s->recebidos << chave(envio);
        s->remetentes << m_nome;
        return {};
    }

private:
    std::shared_ptr<Servico> s;
    QString m_nome;
};

// Decimal members travel as text ("-1.00"), integers as numbers.
double numero(const QJsonValue& v)
{
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

QJsonObject corpo(const QJsonObject& pedido)
{
    return QJsonDocument::fromJson(pedido.value(QStringLiteral("body")).toString().toUtf8()).object();
}

// The grading service's answers, as the client would hand them over.
class ConsultaDupla : public QualidadeIA::Consulta {
public:
    explicit ConsultaDupla(std::shared_ptr<std::atomic<int>> demora, QString resposta)
        : m_demora(std::move(demora)), m_resposta(std::move(resposta))
    {
    }
    QualidadeIA::Resposta consulta(Connection& conexao, const QualidadeIA::Pergunta& p) override
    {
        Query(conexao, QStringLiteral("SELECT 1")).exec();
        if (*m_demora > 0)
            QThread::msleep(*m_demora);
        // The question reaches the service as asked.
        if (p.sequencia.isEmpty() || p.banda < 1 || p.banda > 2)
            return {QString(), QStringLiteral("pergunta errada")};
        return {m_resposta, {}};
    }

private:
    std::shared_ptr<std::atomic<int>> m_demora;
    QString m_resposta;
};
} // namespace

class TestHandoff : public QObject {
    Q_OBJECT

    StationFixture fixture;
    std::shared_ptr<Servico> servico;
    QString respostaIA;
    std::shared_ptr<std::atomic<int>> demoraIA = std::make_shared<std::atomic<int>>(0);
    QStringList mensagens;
    int etiquetas = 0;
    std::unique_ptr<ServiceSimulator> ecotrace;
    std::unique_ptr<ServiceSimulator> grading;
    bool servicoReal = false; // the station's own client against the simulators

    RemetenteRastreabilidade::Configuracao rapido(const QString& estacao = QStringLiteral("TESTE")) const
    {
        RemetenteRastreabilidade::Configuracao c;
        c.login = fixture.library().DBXConnection.login();
        c.estacao = estacao;
        c.intervaloMs = 50;
        c.primeiraPausa = 0.05;
        c.pausaMaxima = 0.2;
        return c;
    }

    RemetenteRastreabilidade::Fabrica fabrica(const std::shared_ptr<Servico>& s, const QString& nome)
    {
        return [s, nome] { return std::make_unique<EnvioDuplo>(s, nome); };
    }

    std::unique_ptr<TF_ClassificacaoFinal> tela(int empresa, const QByteArray& estacaoTrabalho = "ESTACAO01")
    {
        StationFixture::Opening abertura{.company = empresa, .workstation = estacaoTrabalho};
        abertura.beforeShow = [this, estacaoTrabalho](TF_ClassificacaoFinal& form) {
            if (!servicoReal) {
                RastreabilidadeEstacao::Fabricas f;
                f.envio = fabrica(servico, QString::fromLatin1(estacaoTrabalho));
                f.qualidade = [this] { return std::make_unique<ConsultaDupla>(demoraIA, respostaIA); };
                form.rastreabilidade().setFabricas(f);
            }
            form.rastreabilidade().setConfiguracaoRemetente(rapido());
        };
        auto form = fixture.openStation(abertura);
        form->gravacao().imprimeEtiquetas = [this](const QString&, const QString&) { ++etiquetas; };
        return form;
    }

    std::unique_ptr<ModalWatcher> observar()
    {
        mensagens.clear();
        return std::make_unique<ModalWatcher>([this](QWidget* dialogo) {
            if (qobject_cast<QProgressDialog*>(dialogo))
                return; // the wait for the grading service closes by itself
            mensagens << ModalWatcher::describe(dialogo).message;
            ModalWatcher::accept(dialogo);
        });
    }

    void gravar(TF_ClassificacaoFinal& form, const QString& cracha)
    {
        form.EditCracha->setText(QString(cracha).replace(QStringLiteral("{hoje}"), fixture.today()));
        form.B_GravaClick();
    }

    QString consulta(const QString& sql) { return fixture.plant().scalar(sql).toString(); }

    // The queue as "record/half/kind/state" in order.
    QString fila()
    {
        return consulta(QStringLiteral(
            "SELECT string_agg(id_registro_abate || '/' || nr_banda || '/' || tipo || '/' || situacao, ' ' "
            "ORDER BY id_envio_rastreabilidade) FROM kolma_pec.envio_rastreabilidade"));
    }

    int pendentesNaFila()
    {
        return fixture.plant()
            .scalar(QStringLiteral("SELECT count(*) FROM kolma_pec.envio_rastreabilidade "
                                   "WHERE situacao = 'P'"))
            .toInt();
    }

    // Fifty requests of yesterday's classified records, queued as a station's saves queue them.
    QStringList enfileirarCinquenta()
    {
        QStringList esperado;
        for (int id = 51; id < 76; ++id) {
            FilaRastreabilidade::Gravacao g;
            g.idRegistroAbate = id;
            g.idLoteAbate =
                fixture.plant().scalar(QStringLiteral("SELECT id_lote_abate FROM kolma_pec.registro_abate "
                                                      "WHERE id_registro_abate = %1")
                                           .arg(id));
            g.banda = QStringLiteral("B");
            g.codigoEmpresa = 1;
            g.estacao = QStringLiteral("ESTACAO01");
            FilaRastreabilidade::enfileira(fixture.library().DBXConnection, g);
            esperado << QStringLiteral("%1/1/C").arg(id) << QStringLiteral("%1/2/C").arg(id);
        }
        return esperado;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(fixture.initTestCase());
        const QString senha = TestPlant::randomPassword(20);
        QFile f(fixture.folder() + QStringLiteral("/senha"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(senha.toUtf8());
        f.close();
        ecotrace = std::make_unique<ServiceSimulator>(QStringLiteral(KOLMA_SERVICE_SIM), fixture.folder(),
                                                      QStringLiteral("ecotrace"),
                                                      QStringLiteral("integracao@frigodemo.com.br"));
        grading = std::make_unique<ServiceSimulator>(QStringLiteral(KOLMA_SERVICE_SIM), fixture.folder(),
                                                     QStringLiteral("grading"),
                                                     QStringLiteral("classificador@frigodemo.com.br"));
        fixture.plant().exec(QStringLiteral("UPDATE kolma_mat.integracao_api SET senha = :senha"),
                             {{QStringLiteral("senha"), senha}});
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_mat.integracao_api SET url = :url WHERE id_integracao_api = 1"),
            {{QStringLiteral("url"), ecotrace->url()}});
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_mat.integracao_api SET url = :url WHERE id_integracao_api = 2"),
            {{QStringLiteral("url"), grading->url()}});
        fixture.plant().keepTables(kTabelas);
    }
    void init()
    {
        // The station's sounds are recorded: not what these tests hear, and a machine without a
        // sound card would otherwise warn on every save.
        fixture.init();
        servico = std::make_shared<Servico>();
        respostaIA.clear();
        *demoraIA = 0;
        etiquetas = 0;
        servicoReal = false;
        ecotrace->modo(QStringLiteral("ok"));
        grading->modo(QStringLiteral("ok"));
        ecotrace->limpar();
        grading->limpar();
        // Saves in any order, without the address (not what these tests look at).
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                            "utiliza_end_class_final = 0"));
    }
    void cleanup()
    {
        servico->portao.release(100);
        fixture.cleanup();
    }
    void cleanupTestCase()
    {
        ecotrace.reset();
        grading.reset();
        fixture.cleanupTestCase();
    }

    // --- What a save queues -------------------------------------------------------------------

    void saveQueuesItsRequests_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QByteArray>("estacaoTrabalho");
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<QString>("esperado"); // the queue after the sender

        QTest::newRow("half A: half 1") << 1 << QByteArray("ESTACAO01") << QStringList()
                                        << QStringLiteral("0110{hoje}A") << QStringLiteral("10/1/C/E");
        // Half B sends half 1 again first, then half 2.
        QTest::newRow("half B: halves 1 and 2")
            << 1 << QByteArray("ESTACAO01") << QStringList() << QStringLiteral("0109{hoje}B")
            << QStringLiteral("9/1/C/E 9/2/C/E");
        QTest::newRow("whole carcass: halves 1 and 2")
            << 2 << QByteArray("ESTACAO01")
            << QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET "
                                          "utiliza_class_auto_carcaca = 0")}
            << QStringLiteral("0106") << QStringLiteral("36/1/C/E 36/2/C/E");
        QTest::newRow("DIF station in mode 2: the rescue weight after the classification")
            << 1 << QByteArray("DIF01")
            << QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET modo_classificacao_final = 2 "
                                          "WHERE codigo_empresa = 1")}
            << QStringLiteral("0110{hoje}A") << QStringLiteral("10/1/C/E 10/1/P/E");
        QTest::newRow("DIF station in mode 0: no rescue weight")
            << 1 << QByteArray("DIF01") << QStringList() << QStringLiteral("0110{hoje}A")
            << QStringLiteral("10/1/C/E");
    }
    void saveQueuesItsRequests()
    {
        QFETCH(int, empresa);
        QFETCH(QByteArray, estacaoTrabalho);
        QFETCH(QStringList, preparo);
        QFETCH(QString, cracha);
        QFETCH(QString, esperado);
        for (const QString& sql : preparo)
            fixture.plant().exec(sql);
        auto form = tela(empresa, estacaoTrabalho);
        QVERIFY(form->rastreabilidade().remetenteAtivo());
        auto watcher = observar();
        gravar(*form, cracha);
        QCOMPARE(mensagens, QStringList());
        QCOMPARE(etiquetas, 1);
        QTRY_COMPARE(pendentesNaFila(), 0);
        QCOMPARE(fila(), esperado);
        QString recebidos = esperado;
        recebidos.remove(QStringLiteral("/E"));
        QCOMPARE(servico->lista().join(QLatin1Char(' ')), recebidos);
        QCOMPARE(servico->threadsErradas, QStringList());
        const QString dif = consulta(QStringLiteral("SELECT string_agg(DISTINCT dif::text, ',') "
                                                    "FROM kolma_pec.envio_rastreabilidade"));
        QCOMPARE(dif, estacaoTrabalho == "DIF01" ? QStringLiteral("1") : QStringLiteral("0"));
        QTRY_COMPARE(form->rastreabilidade().pendentes(), 0);
    }

    void withoutEcotraceNothingIsQueued()
    {
        // Only a name written exactly ECOTRACE counts.
        fixture.plant().exec(QStringLiteral(
            "UPDATE kolma_mat.integracao_api SET nome = 'EcoTrace' WHERE id_integracao_api = 1"));
        auto form = tela(1);
        QVERIFY(!form->rastreabilidade().remetenteAtivo());
        QVERIFY(form->lblEnviosPendentes->isHidden());
        auto watcher = observar();
        gravar(*form, QStringLiteral("0109{hoje}B"));
        QCOMPARE(mensagens, QStringList());
        QCOMPARE(etiquetas, 1);
        QCOMPARE(consulta(QStringLiteral("SELECT classificado_banda_b FROM kolma_pec.registro_abate "
                                         "WHERE id_registro_abate = 9")),
                 QStringLiteral("1"));
        QTest::qWait(200);
        QCOMPARE(fila(), QString());
        QCOMPARE(servico->lista(), QStringList());
        QCOMPARE(
            fixture.plant().scalar(QStringLiteral("SELECT count(*) FROM kolma_mat.integracao_log")).toInt(),
            0);
    }

    void rolledBackSaveQueuesNothing()
    {
        // The record is gone when the save reaches it: nothing of the save stands, nor its requests.
        servico->foraDoAr = true;
        auto form = tela(1);
        auto watcher = observar();
        form->EditCracha->setText(QStringLiteral("0109") + fixture.today() + QStringLiteral("B"));
        form->LocalizaRegistroAbate();
        fixture.plant().exec(
            QStringLiteral("DELETE FROM kolma_pec.registro_abate WHERE id_registro_abate = 9"));
        form->B_GravaClick();
        QVERIFY(!mensagens.isEmpty());
        QCOMPARE(fila(), QString());
    }

    void checkFailureAfterCommitIsToldWithTheSave()
    {
        // A configuration failure found right after the commit: the save stands and keeps its
        // requests, the operator is told the half was saved and what failed, the labels print and
        // the screen is ready for the next badge.
        servico->falhaConferencia =
            QStringLiteral("EnviaClassificacaoAbate , Recurso não encontrado/não cadastrado");
        servico->foraDoAr = true;
        auto form = tela(1);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0109{hoje}B"));
        QCOMPARE(mensagens, QStringList{GravacaoClassificacao::mensagemGravadaSem(
                                {QStringLiteral("envio à rastreabilidade não conferido (") +
                                 servico->falhaConferencia + QLatin1Char(')')})});
        QCOMPARE(etiquetas, 1);
        QCOMPARE(consulta(QStringLiteral("SELECT classificado_banda_b FROM kolma_pec.registro_abate "
                                         "WHERE id_registro_abate = 9")),
                 QStringLiteral("1"));
        QCOMPARE(pendentesNaFila(), 2);
        QCOMPARE(form->EditCracha->text(), QString());
    }

    void reversedBeforeSentIsNotSent()
    {
        servico->foraDoAr = true;
        auto form = tela(1);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0109{hoje}B"));
        gravar(*form, QStringLiteral("0110{hoje}A"));
        QCOMPARE(pendentesNaFila(), 3);
        // Half B of record 9 is reversed while the service is away: its requests stay behind.
        fixture.plant().exec(
            QStringLiteral("SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(9, 'B')"));
        servico->foraDoAr = false;
        QTRY_COMPARE(pendentesNaFila(), 0);
        QCOMPARE(fila(), QStringLiteral("9/1/C/X 9/2/C/X 10/1/C/E"));
        QCOMPARE(servico->lista(), QStringList{QStringLiteral("10/1/C")});
    }

    // --- The sender -----------------------------------------------------------------------------

    void outageDeliversEverythingOnceInOrder()
    {
        const QStringList esperado = enfileirarCinquenta();
        servico->foraDoAr = true;
        EnvioEmSegundoPlano remetente(rapido(), fabrica(servico, QStringLiteral("A")));
        QList<int> contagens;
        connect(&remetente, &EnvioEmSegundoPlano::pendentes, this, [&](int n) { contagens << n; });
        remetente.iniciar();
        // Several rounds fail on the first request, which holds the others back.
        QTRY_VERIFY(fixture.plant()
                        .scalar(QStringLiteral("SELECT max(tentativas) FROM kolma_pec.envio_rastreabilidade"))
                        .toInt() >= 3);
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT count(*) FROM kolma_pec.envio_rastreabilidade "
                                            "WHERE tentativas > 0"))
                     .toInt(),
                 1);
        QCOMPARE(servico->lista(), QStringList());
        QTRY_VERIFY(contagens.contains(50));
        servico->foraDoAr = false;
        QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 20000);
        QCOMPARE(servico->lista(), esperado);
        QTRY_COMPARE(contagens.last(), 0);
        QVERIFY(remetente.parar());
    }

    void closedStationLeavesItsRequestsForTheNext()
    {
        servico->foraDoAr = true;
        {
            auto form = tela(1);
            auto watcher = observar();
            gravar(*form, QStringLiteral("0109{hoje}B"));
            QTRY_VERIFY(
                fixture.plant()
                    .scalar(QStringLiteral("SELECT max(tentativas) FROM kolma_pec.envio_rastreabilidade"))
                    .toInt() >= 1);
            form->close();
            QVERIFY(!form->rastreabilidade().remetenteAtivo());
        }
        QTest::qWait(200);
        QCOMPARE(fila(), QStringLiteral("9/1/C/P 9/2/C/P"));
        servico->foraDoAr = false;
        // ESTACAO02 asks for its printer port at start-up; the watcher answers it.
        auto watcher = observar();
        auto outra = tela(1, "ESTACAO02");
        QTRY_COMPARE(pendentesNaFila(), 0);
        QCOMPARE(consulta(QStringLiteral("SELECT string_agg(DISTINCT estacao || '>' || estacao_envio, ',') "
                                         "FROM kolma_pec.envio_rastreabilidade")),
                 QStringLiteral("ESTACAO01>ESTACAO02"));
        QCOMPARE(servico->lista(), (QStringList{QStringLiteral("9/1/C"), QStringLiteral("9/2/C")}));
        QCOMPARE(servico->remetentes,
                 (QStringList{QStringLiteral("ESTACAO02"), QStringLiteral("ESTACAO02")}));
    }

    void twoStationsShareTheQueue()
    {
        const QStringList esperado = enfileirarCinquenta();
        servico->demoraMs = 5;
        EnvioEmSegundoPlano a(rapido(QStringLiteral("A")), fabrica(servico, QStringLiteral("A")));
        EnvioEmSegundoPlano b(rapido(QStringLiteral("B")), fabrica(servico, QStringLiteral("B")));
        a.iniciar();
        b.iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 20000);
        QStringList recebidos = servico->lista();
        QCOMPARE(recebidos.size(), 50);
        recebidos.sort();
        QStringList unicos = recebidos;
        unicos.removeDuplicates();
        QCOMPARE(recebidos, unicos);
        QVERIFY(servico->remetentes.contains(QStringLiteral("A")));
        QVERIFY(servico->remetentes.contains(QStringLiteral("B")));
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT count(*) FROM kolma_pec.envio_rastreabilidade "
                                            "WHERE tentativas <> 1"))
                     .toInt(),
                 0);
        QVERIFY(a.parar());
        QVERIFY(b.parar());
    }

    void deadStationsRequestIsTakenByAnother()
    {
        FilaRastreabilidade::Gravacao g;
        g.idRegistroAbate = 51;
        g.idLoteAbate = 91;
        g.banda = QStringLiteral("A");
        g.codigoEmpresa = 1;
        FilaRastreabilidade::enfileira(fixture.library().DBXConnection, g);
        auto primeiro = std::make_shared<Servico>();
        primeiro->segurar = true;
        EnvioEmSegundoPlano a(rapido(QStringLiteral("A")), fabrica(primeiro, QStringLiteral("A")));
        a.iniciar();
        QTRY_COMPARE(primeiro->segurando.load(), 1);
        // The station dies while the request is in its hands: its session goes with it.
        const QVariant pid = fixture.plant().scalar(
            QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                           "AND state = 'idle in transaction' AND query LIKE '%SKIP LOCKED%'"));
        QVERIFY(!pid.isNull());
        EnvioEmSegundoPlano b(rapido(QStringLiteral("B")), fabrica(servico, QStringLiteral("B")));
        b.iniciar();
        QTest::qWait(300);
        QCOMPARE(servico->lista(), QStringList()); // held by the first one while it lives
        fixture.plant().scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.toInt()));
        QTRY_COMPARE(pendentesNaFila(), 0);
        QCOMPARE(servico->lista(), QStringList{QStringLiteral("51/1/C")});
        QCOMPARE(consulta(QStringLiteral("SELECT estacao_envio FROM kolma_pec.envio_rastreabilidade")),
                 QStringLiteral("B"));
        primeiro->foraDoAr = true;
        primeiro->portao.release();
        QVERIFY(a.parar());
        QVERIFY(b.parar());
        QCOMPARE(fila(), QStringLiteral("51/1/C/E"));
    }

    void countTurnsToWarningPastTheThreshold()
    {
        servico->foraDoAr = true;
        for (int id = 51; id < 51 + RastreabilidadeEstacao::kLimiarAviso + 1; ++id) {
            FilaRastreabilidade::Gravacao g;
            g.idRegistroAbate = id;
            g.banda = QStringLiteral("A");
            g.codigoEmpresa = 1;
            FilaRastreabilidade::enfileira(fixture.library().DBXConnection, g);
        }
        auto form = tela(1);
        QVERIFY(form->lblEnviosPendentes->isVisible());
        QTRY_COMPARE(form->lblEnviosPendentes->text(),
                     RastreabilidadeEstacao::textoPendentes(RastreabilidadeEstacao::kLimiarAviso + 1));
        QVERIFY(form->lblEnviosPendentes->property("aviso").toBool());
        servico->foraDoAr = false;
        QTRY_COMPARE(form->lblEnviosPendentes->text(), RastreabilidadeEstacao::textoPendentes(0));
        QVERIFY(!form->lblEnviosPendentes->property("aviso").toBool());
    }

    // --- The station's own client against the fake services -----------------------------------

    void serviceGetsEachHalfWithItsIdentifier()
    {
        servicoReal = true;
        auto form = tela(1);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0109{hoje}B"));
        QCOMPARE(mensagens, QStringList());
        QCOMPARE(etiquetas, 1);
        QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 10000);
        const QList<QJsonObject> pedidos = ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate"));
        QCOMPARE(pedidos.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(pedidos[i].value(QStringLiteral("violations")).toArray().size(), 0);
            const QJsonObject c = corpo(pedidos[i]);
            QCOMPARE(c.value(QStringLiteral("in_nr_banda")).toInt(), i + 1);
            QCOMPARE(c.value(QStringLiteral("in_dif")).toString(), QStringLiteral("N"));
            QCOMPARE(c.value(QStringLiteral("in_cod_barra_ind")).toString(),
                     QStringLiteral("R0000000000009"));
        }
        QCOMPARE(
            consulta(QStringLiteral("SELECT string_agg(situacao || ':' || identificador, ' | ' "
                                    "ORDER BY id_integracao_log) FROM kolma_mat.integracao_log")),
            consulta(QStringLiteral(
                "SELECT 'Executada:Lote ' || o || ' - Sequêncial 9 - Banda 1 | Executada:Lote ' || o || "
                "' - Sequêncial 9 - Banda 2' FROM (SELECT oc.id_ordem_compra_gado || '-' || l.sequencia o "
                "FROM kolma_pec.registro_abate r JOIN kolma_pec.lote_abate l ON l.id_lote_abate = "
                "r.id_lote_abate "
                "JOIN kolma_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado "
                "WHERE r.id_registro_abate = 9) x")));
    }

    void difStationInModeTwoSendsTheRescueWeight()
    {
        servicoReal = true;
        fixture.plant().exec(QStringLiteral(
            "UPDATE kolma_pec.parametros SET modo_classificacao_final = 2 WHERE codigo_empresa = 1"));
        auto form = tela(1, "DIF01");
        auto watcher = observar();
        gravar(*form, QStringLiteral("0110{hoje}A"));
        QCOMPARE(mensagens, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 10000);
        const QList<QJsonObject> classificacao =
            ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate"));
        QCOMPARE(classificacao.size(), 1);
        QCOMPARE(corpo(classificacao[0]).value(QStringLiteral("in_dif")).toString(), QStringLiteral("S"));
        QCOMPARE(numero(corpo(classificacao[0]).value(QStringLiteral("in_peso"))), -1.0);
        const QList<QJsonObject> peso = ecotrace->pedidos(QStringLiteral("/AtualizaPesoResgate"));
        QCOMPARE(peso.size(), 1);
        QCOMPARE(peso[0].value(QStringLiteral("violations")).toArray().size(), 0);
        QCOMPARE(corpo(peso[0]).value(QStringLiteral("in_nr_banda")).toInt(), 1);
        QCOMPARE(numero(corpo(peso[0]).value(QStringLiteral("in_peso"))),
                 fixture.plant()
                     .scalar(QStringLiteral(
                         "SELECT cp.peso1 FROM kolma_pec.registro_abate r JOIN kolma_pec.carcaca_pesagem cp "
                         "ON cp.id_carcaca_pesagem = r.id_carcaca_pesagem WHERE r.id_registro_abate = 10"))
                     .toDouble());
        QCOMPARE(
            consulta(QStringLiteral("SELECT identificador FROM kolma_mat.integracao_log "
                                    "ORDER BY id_integracao_log DESC LIMIT 1")),
            consulta(QStringLiteral("SELECT 'Lote ' || l.numero_lote || ' - Banda 1 e 2 - Sequência 10' "
                                    "FROM kolma_pec.registro_abate r JOIN kolma_pec.lote_abate l "
                                    "ON l.id_lote_abate = r.id_lote_abate WHERE r.id_registro_abate = 10")));
    }

    void portWithAPathIsToldAfterTheCommit()
    {
        servicoReal = true;
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_mat.integracao_api SET url = 'http://127.0.0.1:3000/api' "
                           "WHERE id_integracao_api = 1"));
        auto form = tela(1);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0109{hoje}B"));
        QCOMPARE(mensagens,
                 QStringList{GravacaoClassificacao::mensagemGravadaSem(
                     {QStringLiteral("envio à rastreabilidade não conferido (") +
                      EnvioEcoTrace::mensagemPortaInvalida(QStringLiteral("3000/api")) + QLatin1Char(')')})});
        QCOMPARE(etiquetas, 1);
        QCOMPARE(consulta(QStringLiteral("SELECT classificado_banda_b FROM kolma_pec.registro_abate "
                                         "WHERE id_registro_abate = 9")),
                 QStringLiteral("1"));
        // The sender cannot send it either; it waits, with the reason, for the registry to be mended.
        QTRY_VERIFY(fixture.plant()
                        .scalar(QStringLiteral("SELECT max(tentativas) FROM kolma_pec.envio_rastreabilidade"))
                        .toInt() >= 1);
        QCOMPARE(pendentesNaFila(), 2);
        QCOMPARE(consulta(QStringLiteral("SELECT ultima_falha FROM kolma_pec.envio_rastreabilidade "
                                         "WHERE tentativas > 0 LIMIT 1")),
                 EnvioEcoTrace::mensagemPortaInvalida(QStringLiteral("3000/api")));
        QCOMPARE(
            fixture.plant().scalar(QStringLiteral("SELECT count(*) FROM kolma_mat.integracao_log")).toInt(),
            0);
    }

    void serviceBackAfterAnOutageGetsEverythingOnceInOrder()
    {
        const QStringList esperado = enfileirarCinquenta();
        ecotrace->modo(QStringLiteral("refuse"));
        EnvioEmSegundoPlano remetente(rapido(), [] { return std::make_unique<EnvioEcoTrace>(); });
        remetente.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(
            fixture.plant()
                    .scalar(QStringLiteral("SELECT max(tentativas) FROM kolma_pec.envio_rastreabilidade"))
                    .toInt() >= 2,
            15000);
        QCOMPARE(pendentesNaFila(), 50);
        ecotrace->modo(QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 60000);
        QVERIFY(remetente.parar());
        QStringList recebidos;
        for (const QJsonObject& p : ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate"))) {
            const QJsonObject c = corpo(p);
            recebidos << QStringLiteral("%1/%2/C")
                             .arg(c.value(QStringLiteral("in_cod_barra_ind")).toString().mid(1).toInt())
                             .arg(c.value(QStringLiteral("in_nr_banda")).toInt());
        }
        QCOMPARE(recebidos, esperado);
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT count(*) FROM kolma_mat.integracao_log "
                                            "WHERE situacao = 'Executada'"))
                     .toInt(),
                 50);
    }

    // The station closing while the service holds a request unanswered: the sender ends at once
    // (the host may unload the library right after), and what it held stays queued as it was,
    // not counted as an attempt.
    void stopInTheMiddleOfAnExchangeEndsItAtOnce()
    {
        enfileirarCinquenta();
        ecotrace->modo(QStringLiteral("stall"));
        EnvioEmSegundoPlano remetente(rapido(), [] { return std::make_unique<EnvioEcoTrace>(); });
        remetente.iniciar();
        QTRY_VERIFY(!ecotrace->pedidos(QString()).isEmpty());
        QVERIFY(remetente.parar(ClienteHttp::kVigiaMs * 10));
        QVERIFY(EnvioEmSegundoPlano::aguardarEncerramento(0));
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT count(*) FROM kolma_pec.envio_rastreabilidade "
                                            "WHERE situacao = 'P' AND tentativas = 0"))
                     .toInt(),
                 50);
    }

    void gradingServiceAnswers_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("qualidade");
        QTest::addColumn<QString>("mensagem");
        const QString inicio = QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a "
                                              "integração 2 - CLASSIFICACAO AUTOMATICA");
        QTest::newRow("gradingId 3") << QStringLiteral("ok") << QStringLiteral("PADRAO") << QString();
        QTest::newRow("code true") << QStringLiteral("grading-fail") << QString()
                                   << inicio + QStringLiteral(" Erro: Carcaça não classificada");
        QTest::newRow("no data") << QStringLiteral("no-data") << QString()
                                 << inicio + QStringLiteral("Erro: Bloco Data não encontrado.");
        // The service down and a default quality: selected without a word.
        QTest::newRow("service down") << QStringLiteral("refuse") << QStringLiteral("SUPERIOR") << QString();
    }
    void gradingServiceAnswers()
    {
        QFETCH(QString, modo);
        QFETCH(QString, qualidade);
        QFETCH(QString, mensagem);
        servicoReal = true;
        fixture.plant().exec(QStringLiteral(
            "UPDATE kolma_pec.parametros SET id_qualidade_carcaca_ia = 2 WHERE codigo_empresa = 2"));
        grading->modo(modo);
        auto form = tela(2);
        auto watcher = observar();
        form->EditCracha->setText(QStringLiteral("0106"));
        form->LocalizaRegistroAbate();
        QCOMPARE(mensagens, mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        ListaDados& q = form->estacao().listas.Q_Qualidade;
        QCOMPARE(q.ativa() ? q.valor(QStringLiteral("DESCRICAO")).toString() : QString(), qualidade);
        if (modo != QLatin1String("refuse")) {
            const QList<QJsonObject> pedidos = grading->pedidos(QStringLiteral("/grading/sequence"));
            QCOMPARE(pedidos.size(), 1);
            QCOMPARE(pedidos[0].value(QStringLiteral("query")).toString(),
                     QStringLiteral("sequenceNr=0106&sideNr=2&slaughterDt=") +
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        }
        grading->modo(QStringLiteral("ok"));
    }

    // --- Automatic grading ----------------------------------------------------------------------

    void automaticGrading_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("padrao"); // ID_QUALIDADE_CARCACA_IA
        QTest::addColumn<QString>("qualidade");
        QTest::addColumn<QString>("mensagem");

        const QString inicio = QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a "
                                              "integração 2 - CLASSIFICACAO AUTOMATICA");
        QTest::newRow("gradingId 3") << QStringLiteral(
                                            R"({"code":false,"data":{"gradingId":3,"gradingName":"X"}})")
                                     << QStringLiteral("1") << QStringLiteral("PADRAO") << QString();
        QTest::newRow("code true") << QStringLiteral(R"({"code":true,"message":"m"})") << QStringLiteral("1")
                                   << QString() << inicio + QStringLiteral(" Erro: m");
        QTest::newRow("no data") << QStringLiteral(R"({"code":false})") << QStringLiteral("1") << QString()
                                 << inicio + QStringLiteral("Erro: Bloco Data não encontrado.");
        QTest::newRow("service down, default quality")
            << QString() << QStringLiteral("2") << QStringLiteral("SUPERIOR") << QString();
        QTest::newRow("service down, no default quality") << QString() << QStringLiteral("NULL") << QString()
                                                          << inicio + QStringLiteral("Erro: Retorno vazio.");
        QTest::newRow("grading not in the list")
            << QStringLiteral(R"({"data":{"gradingId":9,"gradingName":"Z"}})") << QStringLiteral("1")
            << QString() << QStringLiteral("Atenção! Qualidade da carcaça não localizada! 9 - Z");
        QTest::newRow("not an object") << QStringLiteral("[1]") << QStringLiteral("1") << QString()
                                       << inicio + QStringLiteral(" Erro: Resposta não é um objeto JSON.");
    }
    void automaticGrading()
    {
        QFETCH(QString, resposta);
        QFETCH(QString, padrao);
        QFETCH(QString, qualidade);
        QFETCH(QString, mensagem);
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET id_qualidade_carcaca_ia = %1 "
                                            "WHERE codigo_empresa = 2")
                                 .arg(padrao));
        respostaIA = resposta;
        auto form = tela(2);
        auto watcher = observar();
        form->EditCracha->setText(QStringLiteral("0106"));
        form->LocalizaRegistroAbate();
        QCOMPARE(mensagens, mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        ListaDados& q = form->estacao().listas.Q_Qualidade;
        QCOMPARE(q.ativa() ? q.valor(QStringLiteral("DESCRICAO")).toString() : QString(), qualidade);
        if (mensagem.isEmpty()) {
            // The save goes on with the graded quality.
            form->B_GravaClick();
            QCOMPARE(consulta(QStringLiteral(
                         "SELECT q.descricao FROM kolma_pec.registro_abate r "
                         "JOIN kolma_pec.qualidade_carcaca q ON q.id_qualidade_carcaca = r.id_qualidade "
                         "WHERE r.id_registro_abate = 36")),
                     qualidade);
        } else {
            // The save's own lookup stops at the failure: nothing is saved.
            form->B_GravaClick();
            QCOMPARE(consulta(QStringLiteral("SELECT classificado FROM kolma_pec.registro_abate "
                                             "WHERE id_registro_abate = 36")),
                     QStringLiteral("0"));
        }
    }

    void gradingWaitKeepsTheScreenPainting()
    {
        // A service that answers late: the screen's timers keep running, the operator sees the
        // wait, and after the bound the plant's default quality is taken as with no answer.
        respostaIA = QStringLiteral(R"({"data":{"gradingId":1,"gradingName":"PRIME"}})");
        *demoraIA = RastreabilidadeEstacao::kEsperaQualidadeMs + 2000;
        auto form = tela(2);
        auto watcher = observar();
        int batidas = 0;
        bool esperaVista = false;
        QTimer relogio;
        connect(&relogio, &QTimer::timeout, this, [&] {
            ++batidas;
            if (auto* p = form->findChild<QProgressDialog*>(QStringLiteral("F_EsperaQualidadeIA")))
                esperaVista = esperaVista || p->isVisible();
        });
        relogio.start(100);
        QElapsedTimer tempo;
        tempo.start();
        form->EditCracha->setText(QStringLiteral("0106"));
        form->LocalizaRegistroAbate();
        const qint64 decorrido = tempo.elapsed();
        QVERIFY2(decorrido >= RastreabilidadeEstacao::kEsperaQualidadeMs &&
                     decorrido < RastreabilidadeEstacao::kEsperaQualidadeMs + 1500,
                 qPrintable(QString::number(decorrido)));
        QVERIFY(batidas >= RastreabilidadeEstacao::kEsperaQualidadeMs / 200);
        QVERIFY(esperaVista);
        QCOMPARE(mensagens, QStringList());
        QCOMPARE(form->estacao().listas.Q_Qualidade.valor(QStringLiteral("DESCRICAO")).toString(),
                 QStringLiteral("PADRAO"));
        // The late answer of that question does not select anything afterwards.
        QTest::qWait(2500);
        QCOMPARE(form->estacao().listas.Q_Qualidade.valor(QStringLiteral("DESCRICAO")).toString(),
                 QStringLiteral("PADRAO"));
    }
};

QTEST_MAIN(TestHandoff)
#include "tst_handoff.moc"
