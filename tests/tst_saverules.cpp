// Rules of the save that stand apart from the screen: species change, half order, the
// identification-document age, chronology, and the anomaly history.
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "station/save/OcorrenciasPendentes.h"
#include "station/save/RegrasGravacao.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QTest>
#include <memory>

// Drives the save rules without a form: the pure rules get literal values, while those that read
// or write the database use one connection to the test plant. initTestCase opens plant and library
// once for the class, so rows one slot leaves behind are still there for the next. The slots that
// store occurrences therefore work inside a transaction and roll it back. Each data-driven slot
// takes its rows from the _data slot of the same name, with the expected result in the last
// column.
class TestSaveRules : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    // Declared after plant, so even implicit destruction, which runs in reverse order, releases
    // the library before the plant it was opened from.
    std::unique_ptr<TGlobal_Library> library;
    // Refers into library, so it may only be used between initTestCase and cleanupTestCase, while
    // that pointer is set.
    Connection& session() { return library->DBXConnection; }

private Q_SLOTS:
    void initTestCase()
    {
        plant = std::make_unique<TestPlant>();
        library.reset(); // one DBXConnection at a time
        library = plant->openLibrary();
    }
    // QtTest calls this before each test function and, for data-driven ones, before each row, so
    // every case starts with the warning check set.
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase()
    {
        // The library holds the connection to the plant, so it goes first.
        library.reset();
        plant.reset();
    }

    // Each row gives the last classified half with its sequence, then the sequence and half now
    // being read. An empty falha means the reading is accepted; otherwise it is the exact message.
    void halfOrder_data()
    {
        QTest::addColumn<QString>("ultimaBanda"); // empty: no classified half
        QTest::addColumn<int>("ultimaSequencia");
        QTest::addColumn<int>("sequencia");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<QString>("falha");
        const QString faltaA =
            QStringLiteral("Atenção! É necessário ler a Etiqueta da banda \"A\" desta Sequência de Abate");
        // Half A of 9 was the last one classified, so 9B is the half that is due.
        QTest::newRow("B of the pending sequence") << "A" << 9 << 9 << "B"
                                                   << "";
        // The message names sequence 9, the one still waiting for its B, and not the 10 being
        // read.
        QTest::newRow("another sequence while 9B is pending")
            << "A" << 9 << 10 << "A"
            << "Atenção! É necessário ler a Etiqueta Sequência 9 Banda \"B\"";
        QTest::newRow("A after a finished carcass") << "B" << 8 << 10 << "A"
                                                    << "";
        QTest::newRow("B after a finished carcass") << "B" << 8 << 10 << "B" << faltaA;
        // A whole carcass (AB) leaves nothing pending, just as a final B does, so the next
        // sequence must again start with A.
        QTest::newRow("B after a whole carcass") << "AB" << 8 << 10 << "B" << faltaA;
        QTest::newRow("nothing classified, A") << "" << 0 << 10 << "A"
                                               << "";
        QTest::newRow("nothing classified, B") << "" << 0 << 10 << "B" << faltaA;
    }
    void halfOrder()
    {
        QFETCH(QString, ultimaBanda);
        QFETCH(int, ultimaSequencia);
        QFETCH(int, sequencia);
        QFETCH(QString, banda);
        QFETCH(QString, falha);
        // The rule returns an optional message. value_or turns "no objection" into an empty
        // string, so one text column covers both outcomes.
        const auto result = RegrasGravacao::SequenciaBandas({ultimaBanda, ultimaSequencia}, sequencia, banda);
        QCOMPARE(result.value_or(QString()), falha);
    }

    // With usaTolerancia 1 the age in months is tested against the band widened by the tolerance
    // at both ends; with 0 only the band ids are compared.
    void documentAge_data()
    {
        QTest::addColumn<double>("meses");
        QTest::addColumn<int>("idIdadeDocumento");
        QTest::addColumn<int>("usaTolerancia");
        QTest::addColumn<double>("tolerancia");
        QTest::addColumn<bool>("confere");
        // Chosen band: id 2, 13 to 24 months.
        QTest::newRow("exactly the upper end") << 24.0 << 0 << 1 << 0.0 << true;
        // The age is not rounded to whole months: 24.03 already misses an upper end of 24.
        QTest::newRow("just above") << 24.03 << 0 << 1 << 0.0 << false;
        QTest::newRow("above within tolerance") << 25.5 << 0 << 1 << 2.0 << true;
        // The lower end is inclusive too: 13 - 2 = 11, so 11.0 passes and the 10.9 of the next row
        // does not.
        QTest::newRow("below within tolerance") << 11.0 << 0 << 1 << 2.0 << true;
        QTest::newRow("below the tolerance") << 10.9 << 0 << 1 << 2.0 << false;
        // 40 months lies far outside 13 to 24, yet the row passes because the document's band id 2
        // equals the chosen one.
        QTest::newRow("without tolerance: same band") << 40.0 << 2 << 0 << 0.0 << true;
        // The reverse case: 20 months would fit the band, but id 3 is not id 2.
        QTest::newRow("without tolerance: other band") << 20.0 << 3 << 0 << 0.0 << false;
    }
    void documentAge()
    {
        QFETCH(double, meses);
        QFETCH(int, idIdadeDocumento);
        QFETCH(int, usaTolerancia);
        QFETCH(double, tolerancia);
        QFETCH(bool, confere);
        const RegrasGravacao::FaixaIdade escolhida{2, 13, 24};
        QCOMPARE(RegrasGravacao::IdadeDocumentoConfere({meses, idIdadeDocumento}, escolhida, usaTolerancia,
                                                       tolerancia),
                 confere);
    }

    // True means out of range. The limits count as inside, so 30 against 0 to 30 passes and 36
    // does not.
    void chronology()
    {
        // Eligibility 0 to 30 months against the chosen band's upper end.
        QVERIFY(!RegrasGravacao::CronologiaForaDaFaixa(0, 30, 24));
        QVERIFY(!RegrasGravacao::CronologiaForaDaFaixa(0, 30, 30));
        QVERIFY(RegrasGravacao::CronologiaForaDaFaixa(0, 30, 36));
        // The lower limit counts as well: 10 is below 12.
        QVERIFY(RegrasGravacao::CronologiaForaDaFaixa(12, 30, 10));
        // Null limits mean there is no range to break, so even 99 is accepted.
        QVERIFY(!RegrasGravacao::CronologiaForaDaFaixa(QVariant(), QVariant(), 99));
    }

    void speciesChange()
    {
        // Record 9 (company 1, per half) has half A classified with its species.
        const QVariant stored = plant->scalar(
            QStringLiteral("SELECT id_especie FROM kolma_pec.registro_abate WHERE id_registro_abate = 9"));
        // Keeping the stored species is no change, so it passes although half A is already
        // classified.
        QVERIFY(!RegrasGravacao::ValidaAlteracaoEspecie(session(), stored, 9).has_value());
        // Adding 1 to the stored id gives a species that is certain to differ, whatever the plant
        // data holds.
        const auto refused = RegrasGravacao::ValidaAlteracaoEspecie(session(), stored.toInt() + 1, 9);
        QCOMPARE(
            refused.value_or(QString()),
            QStringLiteral("Atenção a espécie não pode ser alterada porque a Banda A já foi classificada."));
        // Unclassified record 10, and company 2 which classifies whole carcasses, never refuse.
        QVERIFY(!RegrasGravacao::ValidaAlteracaoEspecie(session(), 99999, 10).has_value());
        QVERIFY(!RegrasGravacao::ValidaAlteracaoEspecie(session(), 99999, 31).has_value());
    }

    void anomalyHistory()
    {
        // Besides the reason, the query fixes result, control point and half. A count of 1
        // therefore also proves that InsereAnomalia filled in 'NE' and 'FIN', which its callers do
        // not pass.
        const auto count = [&](const char* motivo) {
            return plant
                ->scalar(QStringLiteral(
                             "SELECT count(*) FROM kolma_pec.historico_anomalia WHERE id_registro_abate = 10 "
                             "AND motivo_desclassificacao = :m AND resultado_classificacao = 'NE' "
                             "AND ponto_controle = 'FIN' AND banda = 'A'"),
                         {{QStringLiteral("m"), QString::fromLatin1(motivo)}})
                .toInt();
        };
        RegrasGravacao::InsereAnomalia(session(), 10, QStringLiteral("CRONO"), QStringLiteral("A"));
        RegrasGravacao::InsereAnomalia(session(), 10, RegrasGravacao::motivoIdadeDocumento(),
                                       QStringLiteral("A"));
        QCOMPARE(count("CRONO"), 1);
        QCOMPARE(count("I#D.I.A."), 1);
        // Deletion goes by record and reason, so the document-age row of the same record must
        // survive. No transaction is open here, and that row stays in the plant afterwards.
        RegrasGravacao::ExcluiAnomalias(session(), 10, QStringLiteral("CRONO"));
        QCOMPARE(count("CRONO"), 0);
        QCOMPARE(count("I#D.I.A."), 1);
    }

    void pendingOccurrences()
    {
        using R = OcorrenciasPendentes::Resultado;
        OcorrenciasPendentes pendentes;
        const QString hem = QStringLiteral("HEM");
        QCOMPARE(pendentes.adicionar(1, hem, QStringLiteral("A")), R::Adicionada);
        QCOMPARE(pendentes.adicionar(1, hem, QStringLiteral("B")), R::Adicionada);
        // A duplicate is the same occurrence on the same half; occurrence 1 on half B was accepted
        // just before.
        QCOMPARE(pendentes.adicionar(1, hem, QStringLiteral("A")), R::Duplicada);
        QCOMPARE(OcorrenciasPendentes::mensagem(R::Duplicada, hem, QStringLiteral("A")),
                 QStringLiteral("Operação não permitida! Já adicionado a ocorrência HEM para a banda A. Por "
                                "favor verifique. "));
        QCOMPARE(pendentes.linhas().size(), 2);

        // Deletion mode removes once, then ends; so does a miss.
        pendentes.ativaDesativaModoExclusao(true);
        // In deletion mode the same call looks for the entry and removes it instead of adding it.
        QCOMPARE(pendentes.adicionar(1, hem, QStringLiteral("B")), R::Removida);
        QVERIFY(!pendentes.modoExclusao());
        QCOMPARE(pendentes.linhas().size(), 1);
        pendentes.ativaDesativaModoExclusao(true);
        QCOMPARE(pendentes.adicionar(2, QStringLiteral("CONT"), QStringLiteral("A")), R::NaoLocalizada);
        QVERIFY(!pendentes.modoExclusao());
        QCOMPARE(
            OcorrenciasPendentes::mensagem(R::NaoLocalizada, QStringLiteral("CONT"), QStringLiteral("A")),
            QStringLiteral("Operação não permitida! Não localizado a Ocorrência CONT para a banda A. Por "
                           "favor verifique. "));
        QCOMPARE(pendentes.linhas().size(), 1);
    }

    // vBanda is the half being saved. A single half overrides the band noted with each occurrence,
    // while AB leaves the noted bands as they are.
    void occurrencesStoredWithTheBandRule_data()
    {
        QTest::addColumn<QString>("vBanda");
        QTest::addColumn<QString>("bandas"); // stored bands, in the order noted (A, then B)
        QTest::newRow("half B takes every row") << "B"
                                                << "B,B";
        QTest::newRow("half A takes every row") << "A"
                                                << "A,A";
        QTest::newRow("whole carcass keeps each band") << "AB"
                                                       << "A,B";
    }
    void occurrencesStoredWithTheBandRule()
    {
        QFETCH(QString, vBanda);
        QFETCH(QString, bandas);
        OcorrenciasPendentes pendentes;
        pendentes.adicionar(1, QStringLiteral("HEM"), QStringLiteral("A"));
        pendentes.adicionar(2, QStringLiteral("CONT"), QStringLiteral("B"));
        // Keeps the inserted rows out of the next data row, which reads the same record 11.
        session().beginTransaction();
        pendentes.inserir(session(), 11, vBanda);
        // inserir empties the list as it stores the entries.
        QVERIFY(pendentes.linhas().isEmpty());
        // Ordering by occurrence id puts occurrence 1, noted for A, before occurrence 2, noted for
        // B, so the joined text has a fixed order.
        const QString stored =
            Query(session(),
                  QStringLiteral("SELECT string_agg(banda, ',' ORDER BY id_ocorrencia_qualidade) "
                                 "FROM kolma_pec.registro_abate_ocorrencia WHERE id_registro_abate = 11"))
                .scalar()
                .toString();
        // Rolling back before the comparison means that a mismatch does not leave the transaction
        // open.
        session().rollback();
        QCOMPARE(stored, bandas);
    }

    void failedOccurrenceInsertEndsTheLoop()
    {
        OcorrenciasPendentes pendentes;
        // Placed first so that the insert fails while a valid entry is still waiting behind it.
        pendentes.adicionar(99999, QStringLiteral("XX"), QStringLiteral("A")); // no such occurrence
        pendentes.adicionar(1, QStringLiteral("HEM"), QStringLiteral("A"));
        session().beginTransaction();
        QVERIFY_THROWS_EXCEPTION(DbError, pendentes.inserir(session(), 11, QStringLiteral("A")));
        // PostgreSQL refuses further statements in a transaction after an error, so the shared
        // session needs this before it can be used again.
        session().rollback();
        // The failed row left the list; the rest waits.
        QCOMPARE(pendentes.linhas().size(), 1);
        QCOMPARE(pendentes.linhas().first().codigo, QStringLiteral("HEM"));
    }
};

// No widget is created here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSaveRules)
#include "tst_saverules.moc"
