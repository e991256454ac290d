// The station's hand-off to the traceability service and the automatic grading, on the test plant:
// what a save queues in its own transaction, what reaches the service and when, the senders of
// several stations on one queue, a station that stops or dies with requests waiting, the count on
// the screen, and the grading answers with a wait that keeps the screen painting.
// Real PostgreSQL and real widgets offscreen; the service side is a double at the delivery seam.
#include "data/AppError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "forms/TF_VerificaSenha.h"
#include "station/save/ConsultaQualidadeEcoTrace.h"
#include "station/save/ConsultorQualidadeIA.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/save/RastreabilidadeGravacao.h"
#include "station/screen/RastreabilidadeEstacao.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/screen/TF_EnviosRastreabilidade.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "support/ModalWatcher.h"
#include "support/ServiceSimulator.h"
#include "support/StationFixture.h"
#include "support/StrictWarnings.h"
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
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QRegularExpression>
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
        c.sondaMs = 200;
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
                                   "WHERE situacao IN ('P', 'S')"))
            .toInt();
    }

    int naSituacao(const QString& situacao)
    {
        return fixture.plant()
            .scalar(
                QStringLiteral("SELECT count(*) FROM kolma_pec.envio_rastreabilidade WHERE situacao = :s"),
                {{QStringLiteral("s"), situacao}})
            .toInt();
    }

    // The service's outage and its return are logged by each sender that meets them: tests that
    // are not about them leave them out.
    static void semAvisosDoServico()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kolma.trace.warning=false"));
    }
    static void esperarAviso(const char* inicio)
    {
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(QString::fromUtf8(inicio))));
    }

    // Each record's requests in the order they were queued; records in any order among themselves.
    static void ordemPorRegistro(const QStringList& recebidos, const QStringList& esperado)
    {
        QMap<QString, QStringList> porRegistro;
        QMap<QString, QStringList> esperadoPorRegistro;
        for (const QString& r : recebidos)
            porRegistro[r.section(QLatin1Char('/'), 0, 0)] << r;
        for (const QString& r : esperado)
            esperadoPorRegistro[r.section(QLatin1Char('/'), 0, 0)] << r;
        QCOMPARE(porRegistro, esperadoPorRegistro);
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
        QLoggingCategory::setFilterRules(QString());
        tolerateServiceOutages(false);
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
        semAvisosDoServico();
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
        semAvisosDoServico();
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
        semAvisosDoServico();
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
        // One warning when the service is first missed, one when it is back: not one per request.
        esperarAviso("o serviço de rastreabilidade não responde");
        esperarAviso("o serviço de rastreabilidade voltou a responder");
        EnvioEmSegundoPlano remetente(rapido(), fabrica(servico, QStringLiteral("A")));
        QList<int> contagens;
        connect(&remetente, &EnvioEmSegundoPlano::contagem, this, [&](int n, int) { contagens << n; });
        remetente.iniciar();
        // A request that cannot go holds back only its record's next one: the others are tried.
        QTRY_VERIFY_WITH_TIMEOUT(
            fixture.plant()
                    .scalar(QStringLiteral("SELECT count(DISTINCT id_registro_abate) FROM "
                                           "kolma_pec.envio_rastreabilidade WHERE tentativas > 0"))
                    .toInt() >= 3,
            15000);
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT count(*) FROM kolma_pec.envio_rastreabilidade "
                                            "WHERE tentativas > 0 AND nr_banda = 2"))
                     .toInt(),
                 0);
        QCOMPARE(servico->lista(), QStringList());
        QCOMPARE(naSituacao(QStringLiteral("F")), 0); // no limit on failures to reach the service
        QTRY_VERIFY(contagens.contains(50));
        servico->foraDoAr = false;
        QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 20000);
        const QStringList recebidos = servico->lista();
        QCOMPARE(recebidos.size(), esperado.size());
        ordemPorRegistro(recebidos, esperado);
        QTRY_COMPARE(contagens.last(), 0);
        QVERIFY(remetente.parar());
    }

    void closedStationLeavesItsRequestsForTheNext()
    {
        semAvisosDoServico();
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
        // Two senders never turn a record's requests around.
        ordemPorRegistro(recebidos, esperado);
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

    // A station that dies in the middle of an exchange holds a lease, no lock and no open
    // transaction: once the lease runs out another station's sender sends the request. Should the
    // first one still get its answer, the service has it twice (at least once), the queue once.
    void deadStationsRequestIsTakenByAnother()
    {
        FilaRastreabilidade::Gravacao g;
        g.idRegistroAbate = 51;
        g.idLoteAbate = 91;
        g.banda = QStringLiteral("A");
        g.codigoEmpresa = 1;
        FilaRastreabilidade::enfileira(fixture.library().DBXConnection, g);
        const QString antes = consulta(QStringLiteral(
            "SELECT string_agg(pid::text, ',') FROM pg_stat_activity WHERE datname = current_database()"));
        auto primeiro = std::make_shared<Servico>();
        primeiro->segurar = true;
        RemetenteRastreabilidade::Configuracao curto = rapido(QStringLiteral("A"));
        curto.prazoSegundos = 2;
        EnvioEmSegundoPlano a(curto, fabrica(primeiro, QStringLiteral("A")));
        a.iniciar();
        QTRY_COMPARE(primeiro->segurando.load(), 1);
        QCOMPARE(consulta(QStringLiteral("SELECT situacao || '/' || estacao_envio FROM "
                                         "kolma_pec.envio_rastreabilidade")),
                 QStringLiteral("S/A"));
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                            "current_database() AND state LIKE 'idle in transaction%'"))
                     .toInt(),
                 0);
        const QVariant pid = fixture.plant().scalar(
            QStringLiteral(
                "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                "AND pid <> pg_backend_pid() AND NOT (pid = ANY (string_to_array(:antes, ',')::int[]))"),
            {{QStringLiteral("antes"), antes}});
        QVERIFY(!pid.isNull());
        QElapsedTimer tempo;
        tempo.start();
        // Its session is cut (as when the station loses power); another station is running.
        fixture.plant().scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.toInt()));
        EnvioEmSegundoPlano b(rapido(QStringLiteral("B")), fabrica(servico, QStringLiteral("B")));
        b.iniciar();
        QTest::qWait(300);
        QCOMPARE(servico->lista(), QStringList()); // the lease still runs
        QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 10000);
        // Within the lease and a few rounds (slow builds included).
        QVERIFY2(tempo.elapsed() < 2000 + 4000, qPrintable(QString::number(tempo.elapsed())));
        QCOMPARE(servico->lista(), QStringList{QStringLiteral("51/1/C")});
        QCOMPARE(consulta(QStringLiteral("SELECT estacao_envio FROM kolma_pec.envio_rastreabilidade")),
                 QStringLiteral("B"));
        primeiro->portao.release();
        QTRY_COMPARE(primeiro->lista(), QStringList{QStringLiteral("51/1/C")});
        QVERIFY(a.parar());
        QVERIFY(b.parar());
        QCOMPARE(fila(), QStringLiteral("51/1/C/E"));
        QCOMPARE(consulta(QStringLiteral("SELECT tentativas FROM kolma_pec.envio_rastreabilidade")),
                 QStringLiteral("1"));
    }

    void countTurnsToWarningPastTheThreshold()
    {
        semAvisosDoServico();
        servico->foraDoAr = true;
        for (int id = 51; id < 51 + RastreabilidadeEstacao::kLimiarAviso + 1; ++id) {
            FilaRastreabilidade::Gravacao g;
            g.idRegistroAbate = id;
            g.banda = QStringLiteral("A");
            g.codigoEmpresa = 1;
            FilaRastreabilidade::enfileira(fixture.library().DBXConnection, g);
        }
        auto form = tela(1);
        QLabel* rotulo = form->lblEnviosPendentes;
        QVERIFY(rotulo->isVisible());
        QTRY_COMPARE(rotulo->accessibleName(),
                     RastreabilidadeEstacao::textoPendentes(RastreabilidadeEstacao::kLimiarAviso + 1, 0));
        QVERIFY(rotulo->property("aviso").toBool());
        QVERIFY(!rotulo->property("falhas").toBool());
        // Readable from the line: as large as the badge field's caption.
        QCOMPARE(rotulo->font().pointSize(), form->lblCracha->font().pointSize());
        servico->foraDoAr = false;
        QTRY_COMPARE(rotulo->accessibleName(), RastreabilidadeEstacao::textoPendentes(0, 0));
        QVERIFY(!rotulo->property("aviso").toBool());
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
        // Each request is failed once, after the plant's five refusals.
        esperarAviso("envio ");
        esperarAviso("envio ");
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
        // The sender cannot send them either: a fault of the registry is a refusal, tried the
        // plant's number of times; then they are failed with the reason, and the screen says so.
        QTRY_COMPARE_WITH_TIMEOUT(naSituacao(QStringLiteral("F")), 2, 10000);
        QCOMPARE(consulta(QStringLiteral("SELECT string_agg(DISTINCT recusas || ':' || ultima_falha, ',') "
                                         "FROM kolma_pec.envio_rastreabilidade")),
                 QStringLiteral("5:") + EnvioEcoTrace::mensagemPortaInvalida(QStringLiteral("3000/api")));
        QTRY_COMPARE(form->rastreabilidade().falhas(), 2);
        QVERIFY(form->lblEnviosPendentes->property("falhas").toBool());
        QCOMPARE(
            fixture.plant().scalar(QStringLiteral("SELECT count(*) FROM kolma_mat.integracao_log")).toInt(),
            0);
    }

    // The service away for a while, long enough for every request to sit in a long pause: when
    // it is back, a probe finds it within seconds and its success ends every pause, so the queue
    // drains at once instead of waiting out the pauses. Each request arrives once.
    void serviceBackAfterAnOutageGetsEverythingOnceInOrder()
    {
        const QStringList esperado = enfileirarCinquenta();
        ecotrace->modo(QStringLiteral("refuse"));
        esperarAviso("o serviço de rastreabilidade não responde");
        esperarAviso("o serviço de rastreabilidade voltou a responder");
        RemetenteRastreabilidade::Configuracao c = rapido();
        c.primeiraPausa = 1;
        c.pausaMaxima = 300;
        c.sondaMs = 1000;
        EnvioEmSegundoPlano remetente(c, [] { return std::make_unique<EnvioEcoTrace>(); });
        remetente.iniciar();
        // Every request met the outage, and some wait for longer than the test would.
        QTRY_VERIFY_WITH_TIMEOUT(
            fixture.plant()
                .scalar(QStringLiteral(
                    "SELECT min(tentativas) >= 1 AND max(proxima_tentativa) > "
                    "LOCALTIMESTAMP + INTERVAL '10 seconds' FROM kolma_pec.envio_rastreabilidade "
                    "WHERE nr_banda = 1"))
                .toBool(),
            40000);
        QCOMPARE(pendentesNaFila(), 50);
        QElapsedTimer volta;
        volta.start();
        ecotrace->modo(QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 20000);
        const qint64 drenagem = volta.elapsed();
        qInfo() << "fila drenada" << drenagem << "ms depois da volta do serviço";
        // Seconds, where the pauses would take minutes (the sanitizer builds are several times slower).
        QVERIFY2(drenagem < 10000, qPrintable(QString::number(drenagem)));
        QVERIFY(remetente.parar());
        QStringList recebidos;
        for (const QJsonObject& p : ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate"))) {
            const QJsonObject corpoPedido = corpo(p);
            recebidos
                << QStringLiteral("%1/%2/C")
                       .arg(corpoPedido.value(QStringLiteral("in_cod_barra_ind")).toString().mid(1).toInt())
                       .arg(corpoPedido.value(QStringLiteral("in_nr_banda")).toInt());
        }
        QCOMPARE(recebidos.size(), esperado.size());
        ordemPorRegistro(recebidos, esperado);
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

    // --- Refusals, failed requests and the supervisor ------------------------------------------

    // The service refuses one record for good while fifty others are saved: the others arrive,
    // the refused halves end failed (after the plant's five refusals) with the service's reason
    // and the screen shows them in red; a supervisor's list sends them again once the service is
    // mended, and they arrive in their order.
    void refusedHalfFailsWhileOthersArrive()
    {
        servicoReal = true;
        const QStringList esperado = enfileirarCinquenta();
        ecotrace->modo(QStringLiteral("refuse-record 51"));
        esperarAviso("envio ");
        esperarAviso("envio ");
        auto form = tela(1);
        QTRY_COMPARE_WITH_TIMEOUT(naSituacao(QStringLiteral("E")), 48, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(naSituacao(QStringLiteral("F")), 2, 30000);
        QCOMPARE(
            consulta(
                QStringLiteral("SELECT string_agg(nr_banda || ':' || recusas || ':' || ultima_falha, ',' "
                               "ORDER BY nr_banda) FROM kolma_pec.envio_rastreabilidade "
                               "WHERE situacao = 'F' AND id_registro_abate = 51")),
            QStringLiteral("1:5:Registro 51 recusado pelo serviço,2:5:Registro 51 recusado pelo serviço"));
        QTRY_COMPARE(form->lblEnviosPendentes->accessibleName(),
                     RastreabilidadeEstacao::textoPendentes(0, 2));
        QVERIFY(form->lblEnviosPendentes->property("falhas").toBool());
        QVERIFY(form->lblEnviosPendentes->text().contains(QStringLiteral("#C00000")));

        ecotrace->modo(QStringLiteral("ok"));
        int listados = 0;
        QString primeiraSituacao;
        ModalWatcher watcher([&](QWidget* dialogo) {
            if (auto* login = qobject_cast<TF_VerificaSenha*>(dialogo)) {
                login->Usuario->setText(fixture.plant().operatorUser().toUpper());
                login->Senha->setText(fixture.plant().operatorPassword());
                login->B_Ok->click();
                return;
            }
            if (auto* envios = qobject_cast<TF_EnviosRastreabilidade*>(dialogo)) {
                listados = envios->tabEnvios->rowCount();
                primeiraSituacao = envios->tabEnvios->item(0, 1)->text();
                envios->B_Reenviar->click();
                envios->B_Fechar->click();
                return;
            }
            ModalWatcher::pressCancel(dialogo);
        });
        // A click on the counts.
        QTest::mouseClick(form->lblEnviosPendentes, Qt::LeftButton);
        QCOMPARE(listados, 2);
        QCOMPARE(primeiraSituacao, QStringLiteral("Falhou"));
        QTRY_COMPARE_WITH_TIMEOUT(naSituacao(QStringLiteral("E")), 50, 10000);
        QTRY_COMPARE(form->lblEnviosPendentes->accessibleName(),
                     RastreabilidadeEstacao::textoPendentes(0, 0));

        // What the service took: every other half once, in its record's order; record 51's two
        // halves only after the supervisor, half 1 first.
        QStringList aceitos;
        for (const QJsonObject& p : ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate"))) {
            const QJsonObject c = corpo(p);
            aceitos << QStringLiteral("%1/%2/C")
                           .arg(c.value(QStringLiteral("in_cod_barra_ind")).toString().mid(1).toInt())
                           .arg(c.value(QStringLiteral("in_nr_banda")).toInt());
        }
        QCOMPARE(aceitos.mid(aceitos.size() - 2),
                 (QStringList{QStringLiteral("51/1/C"), QStringLiteral("51/2/C")}));
        QStringList semRecusa = aceitos;
        semRecusa.removeAll(QStringLiteral("51/1/C"));
        semRecusa.removeAll(QStringLiteral("51/2/C"));
        QStringList esperadoSem51 = esperado.mid(2);
        QCOMPARE(semRecusa.size(), esperadoSem51.size());
        ordemPorRegistro(semRecusa, esperadoSem51);
        // Five rounds of the client's three attempts for each refused half, then the one that went.
        QCOMPARE(aceitos.count(QStringLiteral("51/1/C")), 5 * 3 + 1);
    }

    // A refusal in a success's clothes: HTTP 200 with "success": false is not sent. It is tried
    // again after its pause (here the service takes it the second time), and the log shows both.
    void refusalWithStatus200IsNotSent()
    {
        FilaRastreabilidade::Gravacao g;
        g.idRegistroAbate = 51;
        g.idLoteAbate = fixture.plant().scalar(QStringLiteral(
            "SELECT id_lote_abate FROM kolma_pec.registro_abate WHERE id_registro_abate = 51"));
        g.banda = QStringLiteral("A");
        g.codigoEmpresa = 1;
        FilaRastreabilidade::enfileira(fixture.library().DBXConnection, g);
        ecotrace->modo(QStringLiteral("rejected 1"));
        EnvioEmSegundoPlano remetente(rapido(), [] { return std::make_unique<EnvioEcoTrace>(); });
        remetente.iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(naSituacao(QStringLiteral("E")), 1, 10000);
        QVERIFY(remetente.parar());
        QCOMPARE(consulta(QStringLiteral("SELECT tentativas || ':' || recusas || ':' || ultima_falha "
                                         "FROM kolma_pec.envio_rastreabilidade")),
                 QStringLiteral("2:1:Registro rejeitado: lote sem escala"));
        QCOMPARE(consulta(QStringLiteral("SELECT string_agg(situacao, ',' ORDER BY id_integracao_log) "
                                         "FROM kolma_mat.integracao_log")),
                 QStringLiteral("Falha na Execução,Executada"));
        // Refused at once: no more attempts of that round.
        QCOMPARE(ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate")).size(), 2);
    }

    // A reversal that meets a request being sent waits for nothing and leaves it: what the
    // service gets then is the classification as it stood when the request was claimed. Should
    // that exchange fail, the request is not sent again: its half is no longer classified.
    void reversalRacingASend_data()
    {
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QString>("situacao");
        QTest::newRow("the service takes it") << true << QStringLiteral("E");
        QTest::newRow("the service is away") << false << QStringLiteral("X");
    }
    void reversalRacingASend()
    {
        QFETCH(bool, aceito);
        QFETCH(QString, situacao);
        semAvisosDoServico();
        auto form = tela(1);
        auto watcher = observar();
        servico->segurar = true;
        gravar(*form, QStringLiteral("0110{hoje}A"));
        QTRY_COMPARE(servico->segurando.load(), 1);
        QCOMPARE(naSituacao(QStringLiteral("S")), 1);
        QElapsedTimer tempo;
        tempo.start();
        fixture.plant().exec(
            QStringLiteral("SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(10, 'A')"));
        QVERIFY2(tempo.elapsed() < 1000, qPrintable(QString::number(tempo.elapsed())));
        QCOMPARE(naSituacao(QStringLiteral("S")), 1);
        servico->foraDoAr = !aceito;
        servico->portao.release();
        QTRY_COMPARE(pendentesNaFila(), 0);
        QCOMPARE(fila(), QStringLiteral("10/1/C/") + situacao);
        QCOMPARE(servico->lista(), aceito ? QStringList{QStringLiteral("10/1/C")} : QStringList());
    }

    // A request whose record has no row for the service (a rescue weight or a half without its
    // lot, here) sends nothing and logs nothing.
    void requestWithoutItsRowSendsNothing()
    {
        FilaRastreabilidade::Gravacao g;
        g.idRegistroAbate = 51;
        g.idLoteAbate = 999999;
        g.banda = QStringLiteral("A");
        g.codigoEmpresa = 1;
        g.pesoResgate = true;
        FilaRastreabilidade::enfileira(fixture.library().DBXConnection, g);
        EnvioEmSegundoPlano remetente(rapido(), [] { return std::make_unique<EnvioEcoTrace>(); });
        remetente.iniciar();
        QTRY_COMPARE(naSituacao(QStringLiteral("E")), 2);
        QVERIFY(remetente.parar());
        QCOMPARE(ecotrace->pedidos(QString()).size(), 0);
        QCOMPARE(
            fixture.plant().scalar(QStringLiteral("SELECT count(*) FROM kolma_mat.integracao_log")).toInt(),
            0);
    }

    // Sent and cancelled rows past the plant's days go, a batch at a time, when the sender is idle;
    // what waits or failed stays whatever its age.
    void oldSentRowsArePurged()
    {
        enfileirarCinquenta();
        fixture.plant().exec(QStringLiteral(
            "UPDATE kolma_pec.envio_rastreabilidade SET situacao = CASE WHEN id_registro_abate < 60 THEN 'E' "
            "WHEN id_registro_abate < 65 THEN 'X' WHEN id_registro_abate < 70 THEN 'F' ELSE 'E' END, "
            "data_criacao = CASE WHEN id_registro_abate < 70 THEN LOCALTIMESTAMP - INTERVAL '91 days' "
            "ELSE LOCALTIMESTAMP - INTERVAL '89 days' END"));
        EnvioEmSegundoPlano remetente(rapido(), fabrica(servico, QStringLiteral("A")));
        remetente.iniciar();
        QTRY_COMPARE(fixture.plant()
                         .scalar(QStringLiteral("SELECT count(*) FROM kolma_pec.envio_rastreabilidade"))
                         .toInt(),
                     10 + 12);
        QVERIFY(remetente.parar());
        QCOMPARE(consulta(QStringLiteral(
                     "SELECT string_agg(DISTINCT situacao, ',') FROM kolma_pec.envio_rastreabilidade "
                     "WHERE data_criacao < LOCALTIMESTAMP - INTERVAL '90 days'")),
                 QStringLiteral("F"));
        QCOMPARE(servico->lista(), QStringList());
    }

    // Senders killed (SIGKILL) while the service holds an exchange unanswered and then at random
    // points over a few hundred requests: nothing is lost, and nothing is marked sent that the
    // service did not take; a request the service took from a sender that died before marking it
    // goes again (at least once): counted, not forbidden.
    void killedSendersLoseNothing()
    {
        QStringList esperado;
        for (int vez = 0; vez < 6; ++vez)
            esperado += enfileirarCinquenta();
        const Connection::Login login = fixture.library().DBXConnection.login();
        auto iniciar = [&login](QProcess& p, const QString& estacao) {
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            // A child killed at random: under ThreadSanitizer Qt's own uninstrumented thread start-up
            // in it reads as races and would end it early. The sender's code is checked in-process.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TSAN_OPTIONS"),
                       env.value(QStringLiteral("TSAN_OPTIONS")) + QStringLiteral(":report_bugs=0"));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(KOLMA_HANDOFF_SENDER), {estacao});
            QVERIFY(p.waitForStarted());
            p.write(
                QStringList{login.database, login.userName, login.password, QStringLiteral("1"), QString()}
                    .join(QLatin1Char('\n'))
                    .toUtf8());
            p.closeWriteChannel();
        };
        ecotrace->modo(QStringLiteral("stall 1"));
        int mortes = 0;
        {
            QProcess p;
            iniciar(p, QStringLiteral("PARADO"));
            QTRY_VERIFY_WITH_TIMEOUT(!ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate")).isEmpty(),
                                     15000);
            p.kill();
            p.waitForFinished();
            ++mortes;
        }
        QRandomGenerator aleatorio(20261218);
        QElapsedTimer tempo;
        tempo.start();
        while (naSituacao(QStringLiteral("E")) < esperado.size() - 20 && tempo.elapsed() < 120000) {
            QProcess p;
            iniciar(p, QStringLiteral("S%1").arg(mortes));
            QTest::qWait(150 + aleatorio.bounded(450));
            p.kill();
            p.waitForFinished();
            ++mortes;
        }
        {
            QProcess p;
            iniciar(p, QStringLiteral("FINAL"));
            QTRY_COMPARE_WITH_TIMEOUT(pendentesNaFila(), 0, 60000);
            p.kill();
            p.waitForFinished();
        }
        QCOMPARE(naSituacao(QStringLiteral("E")), esperado.size());

        QMap<QString, int> aceitos;
        int semResposta = 0;
        for (const QJsonObject& p : ecotrace->pedidos(QStringLiteral("/EnviaClassificacaoAbate"))) {
            if (p.value(QStringLiteral("mode")).toString() != QLatin1String("ok")) {
                ++semResposta;
                continue;
            }
            const QJsonObject c = corpo(p);
            ++aceitos[QStringLiteral("%1/%2/C")
                          .arg(c.value(QStringLiteral("in_cod_barra_ind")).toString().mid(1).toInt())
                          .arg(c.value(QStringLiteral("in_nr_banda")).toInt())];
        }
        QCOMPARE(semResposta, 1);
        QMap<QString, int> devidos;
        for (const QString& e : esperado)
            ++devidos[e];
        QCOMPARE(aceitos.keys(), devidos.keys());
        int duplicados = 0;
        for (auto it = devidos.cbegin(); it != devidos.cend(); ++it) {
            QVERIFY2(aceitos.value(it.key()) >= it.value(), qPrintable(it.key()));
            duplicados += aceitos.value(it.key()) - it.value();
        }
        qInfo().noquote() << QStringLiteral("%1 envios, %2 remetentes mortos, %3 aceitos duas vezes")
                                 .arg(esperado.size())
                                 .arg(mortes)
                                 .arg(duplicados);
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

    // Two questions back to back to a slow service: the second waits for the first instead of
    // running inside its wait, so neither is cut short as a time-out and asked again.
    void twoGradingQuestionsBackToBack()
    {
        grading->modo(QStringLiteral("slow"));
        ConsultorQualidadeIA consultor(fixture.library().DBXConnection.login(),
                                       [] { return std::make_unique<ConsultaQualidadeEcoTrace>(); });
        QStringList respostas;
        connect(&consultor, &ConsultorQualidadeIA::respondida, this,
                [&](int numero, const QString& texto, const QString& falha) {
                    respostas << QStringLiteral("%1:%2%3").arg(numero).arg(texto, falha);
                });
        QualidadeIA::Pergunta p;
        p.empresa = 2;
        p.idApi = 2;
        p.dataAbate = QDate::currentDate();
        p.sequencia = QStringLiteral("0106");
        p.banda = 2;
        const int primeira = consultor.perguntar(p);
        const int segunda = consultor.perguntar(p);
        QTRY_COMPARE_WITH_TIMEOUT(respostas.size(), 2, 20000);
        const QString resposta =
            QStringLiteral(R"({"code":false,"data":{"gradingId":3,"gradingName":"PADRAO"}})");
        QCOMPARE(respostas, (QStringList{QStringLiteral("%1:").arg(primeira) + resposta,
                                         QStringLiteral("%1:").arg(segunda) + resposta}));
        QCOMPARE(grading->pedidos(QStringLiteral("/grading/sequence")).size(), 2);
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
        QTest::newRow("not an object")
            << QStringLiteral("[1]") << QStringLiteral("1") << QString()
            << inicio + QStringLiteral(" Erro: Resposta JSON inválida: não é um objeto.");
        // The station reads the answer with the one reader the tests and the fuzzer drive.
        QTest::newRow("gradingId as text")
            << QStringLiteral(R"({"data":{"gradingId":"3"}})") << QStringLiteral("1") << QString()
            << inicio + QStringLiteral(" Erro: Membro \"gradingId\" da resposta não é um número inteiro.");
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
