// The weighing link: which weighing a record takes, the refusals, the weighing update and the
// nomenclature, against the demo plant's lots 101 (id 1) and 102 (id 2).
#include "data/AppError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "station/save/VinculoPesagem.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QSet>
#include <QTest>
#include <latch>
#include <memory>
#include <thread>

using R = VinculoPesagem::Resultado;

// Runs the weighing link, the weighing update and the nomenclature lookup against a real test
// database and checks both what they return and what they store. One plant and one library live
// for the whole class, and the tests share the library's connection through session(). init()
// opens a transaction on it before each test and cleanup() rolls it back, so changes made on
// session() vanish by themselves. Changes made through plant->exec are put back by the test that
// made them. The concurrency test is the exception: it commits from twenty connections, restores
// the tables and then reopens the transaction that cleanup() expects.
class TestWeighing : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    // Declared after plant, so that it is also destroyed first if cleanupTestCase() has not reset
    // it.
    std::unique_ptr<TGlobal_Library> library;
    // Dereferences library, so it may be called only between initTestCase() and cleanupTestCase().
    Connection& session() { return library->DBXConnection; }

    // The defaults describe a plant that classifies by half (porBanda 1), in mode 0, for a record
    // that has no weighing of its own yet (propria 0). Station and company are fixed to the pair
    // whose terminal_dif flag difGroup() switches.
    VinculoPesagem::Vinculo vincula(int lote, const QString& banda, int porBanda = 1, int modo = 0,
                                    int propria = 0)
    {
        VinculoPesagem::Entrada entrada;
        entrada.idLoteAbate = lote;
        entrada.banda = banda;
        entrada.codigoEmpresa = 1;
        entrada.estacao = QStringLiteral("ESTACAO01");
        entrada.utilizaDesclassificacaoBanda = porBanda;
        entrada.modoClassificacaoFinal = modo;
        entrada.idCarcacaPesagemRegistro = propria;
        return VinculoPesagem::VinculaPesagem(session(), entrada);
    }
    QVariant weighing(const QString& column, int id)
    {
        return plant->scalar(
            QStringLiteral("SELECT %1 FROM kolma_pec.carcaca_pesagem WHERE id_carcaca_pesagem = :id")
                .arg(column),
            {{QStringLiteral("id"), id}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        plant = std::make_unique<TestPlant>();
        library.reset(); // one DBXConnection at a time
        library = plant->openLibrary();
        // Pairs with restoreTables() in the concurrency test, which commits changes to both of
        // these tables.
        plant->keepTables(
            {QStringLiteral("kolma_pec.registro_abate"), QStringLiteral("kolma_pec.carcaca_pesagem")});
    }
    // Qt Test calls this before each test function and, for link(), before each data row, so every
    // row starts in a fresh transaction.
    void init()
    {
        failOnUnexpectedWarnings();
        session().beginTransaction();
    }
    // Also runs after a failed comparison, because QCOMPARE merely returns from the test function.
    void cleanup() { session().rollback(); }
    void cleanupTestCase()
    {
        // The library holds a connection to the plant's database, so it goes before the plant.
        library.reset();
        plant.reset();
    }

    void link_data()
    {
        QTest::addColumn<int>("lote");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<int>("modo");
        // The result code travels as int, and link() casts the actual result the same way before
        // comparing.
        QTest::addColumn<int>("resultado");
        QTest::addColumn<int>("pesagem"); // 0: none
        QTest::addColumn<QString>("mensagem");
        // Lot 101: weighing 5 is a DIF scale, 6 was weighed at "D"; 7 is the oldest free one.
        QTest::newRow("half A takes the oldest free") << 1 << "A" << 0 << int(R::Vinculado) << 7 << "";
        QTest::newRow("whole carcass, both weighed") << 1 << "AB" << 0 << int(R::Vinculado) << 7 << "";
        // Lot 102: weighing 15 has only half A.
        QTest::newRow("half A weighed only") << 2 << "A" << 0 << int(R::Vinculado) << 15 << "";
        // Weighing 15 serves half A in the row above, but link() sets its peso2 to 0, so half B is
        // refused and no id comes back.
        QTest::newRow("half B waits for its weight")
            << 2 << "B" << 0 << int(R::RecusaSegundaBanda) << 0 << VinculoPesagem::mensagemSegundaBanda();
        QTest::newRow("whole carcass waits for half B")
            << 2 << "AB" << 0 << int(R::RecusaSegundaBanda) << 0 << VinculoPesagem::mensagemSegundaBanda();
        // Lot 91 of yesterday (id 4) has every weighing taken.
        QTest::newRow("no weighing, mode 0 goes on") << 4 << "A" << 0 << int(R::SemPesagem) << 0 << "";
        // Differs from the row above in modo alone: with nothing to link, mode 0 reports
        // SemPesagem with an empty message, while mode 2 turns the same situation into a refusal
        // with a text.
        QTest::newRow("no weighing, mode 2 refuses")
            << 4 << "A" << 2 << int(R::RecusaSemPesagem) << 0 << VinculoPesagem::mensagemSemPesagem();
    }
    void link()
    {
        QFETCH(int, lote);
        QFETCH(QString, banda);
        QFETCH(int, modo);
        QFETCH(int, resultado);
        QFETCH(int, pesagem);
        QFETCH(QString, mensagem);
        // Lot 102's first weighing waits for its half B.
        Query(session(),
              QStringLiteral("UPDATE kolma_pec.carcaca_pesagem SET peso2 = 0 WHERE id_carcaca_pesagem = 15"))
            .exec();
        // Runs on the same connection as the update above, so it sees the uncommitted peso2 = 0;
        // the rollback in cleanup() gives weighing 15 its weight back.
        const VinculoPesagem::Vinculo vinculo = vincula(lote, banda, 1, modo);
        QCOMPARE(int(vinculo.resultado), resultado);
        QCOMPARE(vinculo.mensagem, mensagem);
        // A null id is mapped to 0, the value the rows use for no weighing.
        QCOMPARE(vinculo.idCarcacaPesagem.isNull() ? 0 : vinculo.idCarcacaPesagem.toInt(), pesagem);
    }

    // Takes record 10 through two states while weighing 7 stays linked to it: half A done with
    // half B open, then both done. Only the first call, which passes 7 as the record's own
    // weighing, gets 7. The four calls that pass none get 8, the next free one, whichever half
    // they ask for.
    void halfBFindsTheWeighingHalfATook()
    {
        // Record 10 (lot 101) linked weighing 7 when its half A was classified; record 9's half B,
        // before it, is classified.
        Query(session(), QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado_banda_b = 1 WHERE "
                                        "id_registro_abate = 9"))
            .exec();
        plant->exec(
            QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = 7, classificado = 1 "
                           "WHERE id_registro_abate = 10"));
        QCOMPARE(vincula(1, QStringLiteral("B"), 1, 0, 7).idCarcacaPesagem.toInt(), 7);
        // A half B read before its own half A never takes another carcass's weighing.
        QCOMPARE(vincula(1, QStringLiteral("B")).idCarcacaPesagem.toInt(), 8);
        QCOMPARE(vincula(1, QStringLiteral("A")).idCarcacaPesagem.toInt(), 8);
        // Once its half B is classified the weighing is taken for good.
        plant->exec(QStringLiteral(
            "UPDATE kolma_pec.registro_abate SET classificado_banda_b = 1 WHERE id_registro_abate = 10"));
        QCOMPARE(vincula(1, QStringLiteral("B")).idCarcacaPesagem.toInt(), 8);
        // A whole-carcass plant never narrows: any linked record takes it.
        QCOMPARE(vincula(1, QStringLiteral("AB"), 0).idCarcacaPesagem.toInt(), 8);
        // Record 10 was changed through plant->exec and is put back by hand. Record 9 needs no
        // such step, since it was changed on session() and the rollback covers it.
        plant->exec(
            QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = NULL, classificado = 0, "
                           "classificado_banda_b = 0 WHERE id_registro_abate = 10"));
    }

    // The update gives record 10 the weighing 6 + (10 - 9) = 7 and record 11 the weighing 6 + (11
    // - 9) = 8. Both wait for a half B, so taking the first open one would yield 7; the record's
    // own id, passed as 8, has to decide.
    void halfBTakesItsOwnRecordsWeighing()
    {
        // Records 10 and 11 linked weighings 7 and 8 with their halves A; both halves B are open.
        plant->exec(QStringLiteral(
            "UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = 6 + (id_registro_abate - 9), "
            "classificado = 1 WHERE id_registro_abate IN (10, 11)"));
        VinculoPesagem::Entrada entrada;
        entrada.idLoteAbate = 1;
        entrada.banda = QStringLiteral("B");
        entrada.codigoEmpresa = 1;
        entrada.estacao = QStringLiteral("ESTACAO01");
        entrada.utilizaDesclassificacaoBanda = 1;
        entrada.idCarcacaPesagemRegistro = 8;
        const VinculoPesagem::Vinculo vinculo = VinculoPesagem::VinculaPesagem(session(), entrada);
        // The records are reset before the comparisons, because a failing QCOMPARE returns at once
        // and would leave the links in place for the following tests.
        plant->exec(
            QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = NULL, classificado = 0 "
                           "WHERE id_registro_abate IN (10, 11)"));
        QCOMPARE(vinculo.resultado, R::Vinculado);
        QCOMPARE(vinculo.idCarcacaPesagem.toInt(), 8);
    }

    // The same call gets weighing 7 in link_data(), where the station is not marked as a DIF
    // terminal. With the flag on, the answer must be a refusal and not a fall back to the free
    // weighing 7.
    void difGroup()
    {
        // At a DIF station the DIF scale's weighing 5 comes first, but another workstation weighed it.
        plant->exec(QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET terminal_dif = 1 "
                                   "WHERE estacao = 'ESTACAO01' AND codigo_empresa = 1"));
        const VinculoPesagem::Vinculo vinculo = vincula(1, QStringLiteral("A"));
        // Put back before the comparisons, so that a failure here does not leave ESTACAO01 a DIF
        // station for the other tests.
        plant->exec(QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET terminal_dif = 0 "
                                   "WHERE estacao = 'ESTACAO01' AND codigo_empresa = 1"));
        QCOMPARE(vinculo.resultado, R::RecusaDIF);
        QCOMPARE(vinculo.mensagem, VinculoPesagem::mensagemDIF());
    }

    // Calls the update twice on weighing 7 with the same dados object, first for half A and then
    // for half B, so the second part also shows which of half A's values survive.
    void updateCopiesTheClassification()
    {
        // Weighing 7 of a BOI: 133 + 131 = 264 kg, class MEDIO of company 1.
        const int boi =
            plant
                ->scalar(QStringLiteral("SELECT id_especie_gado FROM kolma_pec.registro_abate r JOIN "
                                        "kolma_pec.especie_gado e ON e.id_especie_gado = r.id_especie "
                                        "WHERE r.id_registro_abate = 10"))
                .toInt();
        // The expected class is looked up by species and weight range instead of being written as
        // a fixed id, so the test does not depend on how the classes are numbered.
        const int medio =
            plant
                ->scalar(
                    QStringLiteral("SELECT id_classificacao_pesagem FROM kolma_pec.classificacao_pesagem "
                                   "WHERE codigo_empresa = 1 AND id_especie_gado = :e AND 264 BETWEEN "
                                   "peso_inicial AND peso_final"),
                    {{QStringLiteral("e"), boi}})
                .toInt();
        // Without a class for 264 kg the comparisons below would prove little, since 0 is also
        // what AtualizaPesagem returns when the species has no class.
        QVERIFY(medio > 0);
        VinculoPesagem::Classificacao dados;
        dados.banda = QStringLiteral("A");
        dados.idCarcacaPesagem = 7;
        dados.idEspecie = boi;
        dados.idTipificacao = 1;
        dados.idTipificacaoCarcaca = 1;
        // The two qualities differ on purpose: both halves write the same column, so 2 or 3 in it
        // tells which half's field was used.
        dados.idQualidade = 2;
        dados.idQualidadeB = 3;
        dados.idEnderecoAlmoxarifado = 1;
        dados.idIdade = 1;
        QCOMPARE(VinculoPesagem::AtualizaPesagem(session(), dados, 1), medio);
        // Reads on the same connection as the update, so it sees the uncommitted row; it is
        // executed again after the half B call to fetch the new values.
        Query check(session(),
                    QStringLiteral("SELECT * FROM kolma_pec.carcaca_pesagem WHERE id_carcaca_pesagem = 7"));
        check.exec();
        QVERIFY(check.next());
        QCOMPARE(check.value(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).toInt(), medio);
        QCOMPARE(check.value(QStringLiteral("ID_QUALIDADE_CARCACA")).toInt(), 2);
        QCOMPARE(check.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).toInt(), 1);
        QCOMPARE(check.value(QStringLiteral("ID_TIPIFICACAO_GADO")).toInt(), 1);

        // Half B: its own quality, destination and address; a species without a class keeps the class.
        dados.banda = QStringLiteral("B");
        dados.idEspecie = 99999;
        dados.idTipificacaoB = 2;
        dados.idEnderecoAlmoxarifadoB = 2;
        // The 0 is only the return value: the stored class must remain the one written for half A.
        QCOMPARE(VinculoPesagem::AtualizaPesagem(session(), dados, 1), 0);
        check.exec();
        QVERIFY(check.next());
        QCOMPARE(check.value(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).toInt(), medio);
        // Quality has a single column, so half B's 3 replaces half A's 2. Typification and address
        // have a second column ending in _B, so half A's 1 must still stand beside half B's 2.
        QCOMPARE(check.value(QStringLiteral("ID_QUALIDADE_CARCACA")).toInt(), 3);
        QCOMPARE(check.value(QStringLiteral("ID_TIPIFICACAO_GADO")).toInt(), 1);
        QCOMPARE(check.value(QStringLiteral("ID_TIPIFICACAO_GADO_B")).toInt(), 2);
        QCOMPARE(check.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).toInt(), 1);
        QCOMPARE(check.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B")).toInt(), 2);
    }

    void halfBWithoutAddressLeavesItEmpty()
    {
        VinculoPesagem::Classificacao dados;
        dados.banda = QStringLiteral("B");
        dados.idCarcacaPesagem = 7;
        dados.idEspecie = 1;
        VinculoPesagem::AtualizaPesagem(session(), dados, 1);
        Query check(session(),
                    QStringLiteral("SELECT id_endereco_almoxarifado_b FROM kolma_pec.carcaca_pesagem "
                                   "WHERE id_carcaca_pesagem = 7"));
        check.exec();
        QVERIFY(check.next());
        // Tests for NULL itself, because toInt() would give 0 for NULL and for a stored 0 alike;
        // on failure the message shows the value found.
        QVERIFY2(check.value(0).isNull(), qPrintable(check.value(0).toString()));
    }

    // Stations saving different carcasses of one lot at the same instant: each takes a weighing
    // of its own, and each weighing carries its own carcass's values.
    void concurrentStationsTakeDistinctWeighings()
    {
        session().rollback(); // this test commits
        // One number sets the threads, the latch, the added weighings (ids 1001 to 1020) and the
        // records, so that station i always has a record ids.at(i).
        constexpr int kEstacoes = 20;
        // 20 more free weighings of lot 101 beside the demo's, and 20 records to link them to.
        plant->exec(
            QStringLiteral("INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, "
                           "codigo_empresa, data_abate, nome_terminal, local_pesagem_dif, peso1, peso2) "
                           "SELECT 1000 + g, 1, 1, CURRENT_DATE, 'BALANCA01', 'A', 130, 128 "
                           "FROM generate_series(1, %1) g")
                .arg(kEstacoes));
        QList<int> ids;
        {
            // The inner block ends this query before the stations start.
            Query livres(plant->admin(),
                         QStringLiteral("SELECT id_registro_abate FROM kolma_pec.registro_abate WHERE "
                                        "id_carcaca_pesagem IS NULL ORDER BY id_registro_abate LIMIT %1")
                             .arg(kEstacoes));
            livres.exec();
            while (livres.next())
                ids << livres.value(0).toInt();
        }
        // Guards the ids.at(i) calls in the threads, which need one record per station.
        QCOMPARE(ids.size(), kEstacoes);

        // Each station connects first and then waits here, so the transactions start together and
        // really compete for the same weighings.
        std::latch largada(kEstacoes);
        // Sized before the threads start: each thread writes only its own element here and in
        // erros, and the main thread reads them after the joins, so no lock is needed.
        QList<int> pesagens(kEstacoes, 0);
        QStringList erros(kEstacoes);
        std::vector<std::thread> estacoes;
        estacoes.reserve(kEstacoes);
        for (int i = 0; i < kEstacoes; ++i) {
            // The index is captured by value because the loop goes on changing it; everything else
            // is captured by reference and outlives the threads, which are joined below.
            estacoes.emplace_back([&, i] {
                // Failures are kept as text for the main thread: an exception leaving a thread's
                // function would end the whole program.
                try {
                    // Every station has its own connection, named estacao_0 to estacao_19, and
                    // thus its own transaction, as separate workstations would.
                    Connection c(QStringLiteral("estacao_%1").arg(i));
                    c.setDatabase(plant->serverName());
                    c.setUserName(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
                    c.setPassword(qEnvironmentVariable("PGPASSWORD"));
                    c.open();
                    largada.arrive_and_wait();
                    c.beginTransaction();
                    VinculoPesagem::Entrada entrada;
                    entrada.idLoteAbate = 1;
                    entrada.banda = QStringLiteral("A");
                    entrada.codigoEmpresa = 1;
                    entrada.estacao = QStringLiteral("ESTACAO01");
                    entrada.utilizaDesclassificacaoBanda = 1;
                    const VinculoPesagem::Vinculo vinculo = VinculoPesagem::VinculaPesagem(c, entrada);
                    if (vinculo.resultado != R::Vinculado)
                        throw AppError(QStringLiteral("não vinculou: %1").arg(vinculo.mensagem));
                    // The link is written by the caller, in the same transaction as the choice, so
                    // both become visible to the other stations together at the commit.
                    Query liga(c,
                               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = :p "
                                              "WHERE id_registro_abate = :r"));
                    liga.bind(QStringLiteral("p"), vinculo.idCarcacaPesagem);
                    liga.bind(QStringLiteral("r"), ids.at(i));
                    liga.exec();
                    VinculoPesagem::Classificacao dados;
                    dados.banda = QStringLiteral("A");
                    dados.idCarcacaPesagem = vinculo.idCarcacaPesagem;
                    dados.idEspecie = 1;
                    dados.codigoAlmoxarifado = ids.at(i); // this carcass's mark on its weighing
                    VinculoPesagem::AtualizaPesagem(c, dados, 1);
                    c.commit();
                    // Recorded only after the commit, so a station that failed leaves its 0.
                    pesagens[i] = vinculo.idCarcacaPesagem.toInt();
                } catch (const AppError& erro) {
                    erros[i] = erro.message();
                }
            });
        }
        // All threads are joined before the first comparison: a failing QCOMPARE returns, and
        // destroying a thread that is still joinable terminates the program.
        for (std::thread& t : estacoes)
            t.join();
        const QString semErro;
        // Compared with an empty string, not just tested for emptiness, so that a failure prints
        // the station's error text.
        for (const QString& erro : std::as_const(erros))
            QCOMPARE(erro, semErro);
        // The set drops repeats: if two stations got the same weighing, its size would be 19
        // instead of 20.
        QCOMPARE(QSet<int>(pesagens.cbegin(), pesagens.cend()).size(), kEstacoes);
        // Every weighing is held by one record, and holds that record's values.
        QStringList lista;
        for (int id : std::as_const(ids))
            lista << QString::number(id);
        // A weighing counts only if its codigo_almoxarifado is the id of the record linked to it
        // and no other record links it. Two records sharing one weighing would both drop out,
        // leaving 18, and values written to the wrong weighing would lower the count as well.
        QCOMPARE(
            plant
                ->scalar(QStringLiteral(
                             "SELECT count(DISTINCT r.id_carcaca_pesagem) FROM kolma_pec.registro_abate r "
                             "JOIN kolma_pec.carcaca_pesagem p USING (id_carcaca_pesagem) WHERE "
                             "r.id_registro_abate IN (%1) AND p.codigo_almoxarifado = r.id_registro_abate "
                             "AND NOT EXISTS (SELECT 1 FROM kolma_pec.registro_abate o WHERE "
                             "o.id_carcaca_pesagem = r.id_carcaca_pesagem AND o.id_registro_abate <> "
                             "r.id_registro_abate)")
                             .arg(lista.join(QLatin1Char(','))))
                .toInt(),
            kEstacoes);
        // The stations' commits are beyond the reach of a rollback, so the two tables are put back
        // explicitly.
        plant->restoreTables();
        session().beginTransaction(); // for cleanup()
    }

    // Takes an existing row as the expected answer and searches by that row's own keys. It then
    // changes one key at a time, class 0 and then company 2, and each must give null instead of a
    // near match.
    void nomenclature()
    {
        Query row(session(),
                  QStringLiteral("SELECT * FROM kolma_pec.nomenclatura_abate WHERE codigo_empresa = 1 "
                                 "ORDER BY id_nomenclatura_abate LIMIT 1"));
        row.exec();
        QVERIFY(row.next());
        // The keys stay QVariant, so they reach the search just as they were read, NULL included.
        const QVariant especie = row.value(QStringLiteral("ID_ESPECIE_GADO"));
        const QVariant idade = row.value(QStringLiteral("ID_IDADE"));
        const QVariant qualidade = row.value(QStringLiteral("ID_QUALIDADE_CARCACA"));
        const int classe = row.value(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).toInt();
        QCOMPARE(VinculoPesagem::BuscaNomenclatura(session(), 1, especie, idade, qualidade, classe),
                 row.value(QStringLiteral("ID_NOMENCLATURA_ABATE")));
        QVERIFY(VinculoPesagem::BuscaNomenclatura(session(), 1, especie, idade, qualidade, 0).isNull());
        QVERIFY(VinculoPesagem::BuscaNomenclatura(session(), 2, especie, idade, qualidade, classe).isNull());
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWeighing)
#include "tst_weighing.moc"
