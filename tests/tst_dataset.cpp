// The cached dataset: local editing, applying only the changed columns, refused rows and
// discarding pending changes.
#include "data/CachedDataSet.h"
#include "data/Global_Library.h"
#include "data/ProviderFlagRoutines.h"
#include "data/Query.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QTest>
#include <memory>

// Exercises CachedDataSet against a real PostgreSQL table, from a local edit through post() and
// applyUpdates() to the stored row. The table, its refusing trigger and the library connection are
// built once; init() then puts the same two rows back, so no test sees another's changes. A
// typical test loads one row with openRecord(), changes it, applies it through session() and
// checks the database with stored(). Other stations are imitated by writing straight through plant
// while the data set still holds its older copy.
class TestDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    std::unique_ptr<TGlobal_Library> library;
    // Dereferences library, so it is valid only after initTestCase() has filled it and until
    // cleanupTestCase() resets it.
    Connection& session() { return library->DBXConnection; }

    // Loads a single row and sets the update table and key, which a data set needs here before its
    // changes can be applied.
    void openRecord(CachedDataSet& data, int id)
    {
        data.open(session(),
                  QStringLiteral("SELECT R.ID, R.NOME, R.PESO, R.FLAG, R.EXTRA FROM KOLMA.TESTE_REG R "
                                 "WHERE R.ID = :ID"),
                  {{QStringLiteral("ID"), id}});
        data.setUpdateTable(QStringLiteral("KOLMA.TESTE_REG"));
        SetFlagKey(data, {QStringLiteral("ID")});
    }
    // Reads the database rather than the cached copy. The column name is pasted into the SQL
    // because an identifier cannot be a bound parameter, so pass only literals; the id is bound.
    QVariant stored(const QString& column, int id)
    {
        return plant->scalar(QStringLiteral("SELECT %1 FROM kolma.teste_reg WHERE id = :id").arg(column),
                             {{QStringLiteral("id"), id}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        plant = std::make_unique<TestPlant>();
        plant->exec(QStringLiteral(
            "CREATE TABLE kolma.teste_reg (id integer PRIMARY KEY, nome varchar(30), peso numeric(12,3), "
            "flag smallint, extra varchar(30))"));
        // Makes the server itself refuse a row: an update that sets nome to 'RECUSAR' raises an
        // exception, whose text a test later compares word for word.
        plant->exec(QStringLiteral(
            "CREATE FUNCTION kolma.teste_recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.nome = 'RECUSAR' THEN RAISE EXCEPTION 'Registro recusado pela regra'; END IF; RETURN "
            "NEW; END $$"));
        plant->exec(
            QStringLiteral("CREATE TRIGGER teste_recusa BEFORE UPDATE ON kolma.teste_reg FOR EACH ROW "
                           "EXECUTE FUNCTION kolma.teste_recusa()"));
        // Receives an unrelated insert in the same transaction as a refused row, to show whether
        // that work survives.
        plant->exec(QStringLiteral("CREATE TABLE kolma.teste_outro (id integer)"));
        plant->exec(QStringLiteral(
            "GRANT SELECT, INSERT, UPDATE, DELETE ON kolma.teste_reg, kolma.teste_outro TO kolma_user"));
        // Assigning alone would build the new library before destroying the old one, so the old
        // one has to go first.
        library.reset(); // one DBXConnection at a time
        library = plant->openLibrary();
    }
    // Qt Test runs this before each test function and each data row, so every case starts from
    // rows 1 and 2 as inserted here.
    void init()
    {
        failOnUnexpectedWarnings();
        plant->exec(QStringLiteral("DELETE FROM kolma.teste_reg"));
        plant->exec(QStringLiteral("DELETE FROM kolma.teste_outro"));
        plant->exec(QStringLiteral(
            "INSERT INTO kolma.teste_reg VALUES (1, 'um', 10.5, 0, 'x'), (2, 'dois', 20, 0, 'y')"));
    }
    void cleanupTestCase()
    {
        // The library's session is on the plant's database, so it is closed before the plant goes.
        library.reset();
        plant.reset();
    }

    void setFlagKeyRoles()
    {
        CachedDataSet data(QStringLiteral("cds"));
        openRecord(data, 1);
        QCOMPARE(data.providerFlags(QStringLiteral("ID")),
                 ProviderFlag::InUpdate | ProviderFlag::InWhere | ProviderFlag::InKey);
        QCOMPARE(data.providerFlags(QStringLiteral("NOME")), ProviderFlags(ProviderFlag::InUpdate));
        SetFlagField(data, {QStringLiteral("EXTRA")}, ProviderFlags());
        data.field(QStringLiteral("NOME")).required = true;
        // NOME enters the second SetFlagKey() call with a key flag and required set; it must come
        // out with the flag kept and required cleared.
        SetFlagField(data, {QStringLiteral("NOME")}, ProviderFlag::InUpdate | ProviderFlag::InKey);
        SetFlagKey(data, {QStringLiteral("ID")});
        QCOMPARE(data.providerFlags(QStringLiteral("EXTRA")), ProviderFlags());
        // Other fields keep update and key, and lose where.
        QCOMPARE(data.providerFlags(QStringLiteral("NOME")), ProviderFlag::InUpdate | ProviderFlag::InKey);
        QVERIFY(!data.field(QStringLiteral("NOME")).required);
    }

    void onlyChangedColumnsAreSent()
    {
        CachedDataSet data(QStringLiteral("cds"));
        openRecord(data, 1);
        // With no flags, EXTRA can be edited locally but stays out of the UPDATE, which is why the
        // database still holds 'x' at the end.
        SetFlagField(data, {QStringLiteral("EXTRA")}, ProviderFlags());
        data.edit();
        data.setValue(QStringLiteral("PESO"), 11.25);
        data.setValue(QStringLiteral("EXTRA"), QStringLiteral("never sent"));
        data.post();
        // Two columns were changed, but in one row, so this counts one change.
        QCOMPARE(data.changeCount(), 1);
        // Another station changes a column this copy did not touch.
        plant->exec(QStringLiteral("UPDATE kolma.teste_reg SET nome = 'outro', flag = 1 WHERE id = 1"));
        // The row is still found although nome and flag differ from the cached copy, because only
        // ID has the where flag. PESO goes from 10.5 to 11.25 and the other station's values stay.
        QCOMPARE(data.applyUpdates(session(), 0), 0);
        QCOMPARE(stored(QStringLiteral("peso"), 1).toDouble(), 11.25);
        QCOMPARE(stored(QStringLiteral("nome"), 1).toString(), QStringLiteral("outro"));
        QCOMPARE(stored(QStringLiteral("flag"), 1).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("extra"), 1).toString(), QStringLiteral("x"));
        QCOMPARE(data.changeCount(), 0);
        // Applying again sends nothing.
        plant->exec(QStringLiteral("UPDATE kolma.teste_reg SET peso = 1 WHERE id = 1"));
        // A change sent twice would put 11.25 back over the 1 just written.
        QCOMPARE(data.applyUpdates(session(), 0), 0);
        QCOMPARE(stored(QStringLiteral("peso"), 1).toDouble(), 1.0);
    }

    void postHooksAndRefusal()
    {
        CachedDataSet data(QStringLiteral("cds"));
        openRecord(data, 1);
        int afterPosts = 0;
        bool refuse = true;
        data.beforePost = [&](CachedDataSet&) {
            if (refuse)
                throw SilentAbort();
        };
        data.afterPost = [&](CachedDataSet&) { ++afterPosts; };
        data.edit();
        data.setValue(QStringLiteral("FLAG"), 1);
        // An exception from beforePost leaves the record in Edit with its values, so the later
        // post() succeeds without a new edit() or setValue().
        QVERIFY_THROWS_EXCEPTION(SilentAbort, data.post());
        QCOMPARE(data.state(), CachedDataSet::State::Edit);
        QCOMPARE(afterPosts, 0);
        refuse = false;
        data.post();
        QCOMPARE(data.state(), CachedDataSet::State::Browse);
        QCOMPARE(afterPosts, 1);
        QCOMPARE(data.value(QStringLiteral("FLAG")).toInt(), 1);
        // Posting only changes the local copy; the value before the edit stays available while the
        // change is pending.
        QCOMPARE(data.oldValue(QStringLiteral("FLAG")).toInt(), 0);
    }

    void refusedRowReachesReconcileAndRestCommits()
    {
        CachedDataSet data(QStringLiteral("cds"));
        openRecord(data, 1);
        QString seen;
        int afterApply = 0;
        data.onReconcileError = [&](CachedDataSet&, const DbError& error, CachedDataSet::UpdateKind kind) {
            seen = error.message();
            // QCOMPARE returns without a value when it fails, which would not compile in a lambda
            // that returns an action, so it sits in a void lambda of its own.
            [&] { QCOMPARE(kind, CachedDataSet::UpdateKind::Modify); }();
            return CachedDataSet::ReconcileAction::Skip;
        };
        data.afterApplyUpdates = [&](CachedDataSet&) { ++afterApply; };
        // PostgreSQL rejects further work in a transaction after an error unless it is rolled back
        // to a savepoint. The insert surviving the commit therefore shows that the refusal undid
        // only its own row.
        session().beginTransaction();
        Query(session(), QStringLiteral("INSERT INTO KOLMA.TESTE_OUTRO (ID) VALUES (5)")).exec();
        data.edit();
        data.setValue(QStringLiteral("NOME"), QStringLiteral("RECUSAR"));
        data.post();
        QCOMPARE(data.applyUpdates(session(), -1), 1);
        QCOMPARE(seen, QStringLiteral("Registro recusado pela regra"));
        QCOMPARE(afterApply, 1);
        QCOMPARE(data.changeCount(), 1); // still pending
        session().commit();
        QCOMPARE(plant->scalar(QStringLiteral("SELECT count(*) FROM kolma.teste_outro")).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("nome"), 1).toString(), QStringLiteral("um"));
    }

    void secondApplyIsANoOp_data()
    {
        QTest::addColumn<int>("acao");        // what the reconcile hook answers for a refused row
        QTest::addColumn<int>("aposSegunda"); // after-apply steps once the second apply has run
        // Here -1 stands for no refusal: the test tells the cases apart by sign, so it relies on
        // real actions converting to non-negative numbers.
        QTest::newRow("everything applied") << -1 << 1;
        QTest::newRow("refused row dropped") << int(CachedDataSet::ReconcileAction::Cancel) << 1;
        // A row kept pending is tried again, and that apply has its after-apply step.
        QTest::newRow("refused row kept pending") << int(CachedDataSet::ReconcileAction::Skip) << 2;
    }
    void secondApplyIsANoOp()
    {
        QFETCH(int, acao);
        QFETCH(int, aposSegunda);
        CachedDataSet data(QStringLiteral("cds"));
        openRecord(data, 1);
        int afterApply = 0;
        data.afterApplyUpdates = [&](CachedDataSet&) { ++afterApply; };
        data.onReconcileError = [&](CachedDataSet&, const DbError&, CachedDataSet::UpdateKind) {
            return CachedDataSet::ReconcileAction(acao);
        };
        data.edit();
        data.setValue(QStringLiteral("NOME"), acao < 0 ? QStringLiteral("novo") : QStringLiteral("RECUSAR"));
        data.post();
        QCOMPARE(data.applyUpdates(session()), acao < 0 ? 0 : 1);
        QCOMPARE(afterApply, 1);
        // With nothing pending, the after-apply step does not run again and the count stays at 1;
        // a skipped row makes it 2.
        data.applyUpdates(session());
        QCOMPARE(afterApply, aposSegunda);
    }

    void vanishedRowIsRefused()
    {
        CachedDataSet data(QStringLiteral("cds"));
        openRecord(data, 2);
        QString seen;
        data.onReconcileError = [&](CachedDataSet&, const DbError& error, CachedDataSet::UpdateKind) {
            seen = error.message();
            return CachedDataSet::ReconcileAction::Cancel;
        };
        // The row disappears after it was loaded, so the UPDATE matches nothing; that must count
        // as an error, not as a silent success.
        plant->exec(QStringLiteral("DELETE FROM kolma.teste_reg WHERE id = 2"));
        data.edit();
        data.setValue(QStringLiteral("FLAG"), 1);
        data.post();
        QCOMPARE(data.applyUpdates(session()), 1);
        QVERIFY(seen.contains(QStringLiteral("não encontrado")));
        QCOMPARE(data.changeCount(), 0);
        // Cancel also restores the cached value, from the edited 1 back to 0.
        QCOMPARE(data.value(QStringLiteral("FLAG")).toInt(), 0);
    }

    void cancelUpdatesDiscards()
    {
        CachedDataSet data(QStringLiteral("cds"));
        openRecord(data, 1);
        data.edit();
        data.setValue(QStringLiteral("NOME"), QStringLiteral("mudado"));
        data.post();
        // Leaves a second edit unposted on top of a posted one, so cancelUpdates() has to discard
        // both and return to Browse.
        data.edit();
        data.setValue(QStringLiteral("FLAG"), 1);
        data.cancelUpdates();
        QCOMPARE(data.state(), CachedDataSet::State::Browse);
        QCOMPARE(data.changeCount(), 0);
        QCOMPARE(data.value(QStringLiteral("NOME")).toString(), QStringLiteral("um"));
        QCOMPARE(data.applyUpdates(session()), 0);
        QCOMPARE(stored(QStringLiteral("nome"), 1).toString(), QStringLiteral("um"));
    }

    void browseAndLocate()
    {
        CachedDataSet data(QStringLiteral("lista"));
        data.open(session(), QStringLiteral("SELECT ID, NOME FROM KOLMA.TESTE_REG ORDER BY ID"));
        QCOMPARE(data.recordCount(), 2);
        QCOMPARE(data.value(QStringLiteral("ID")).toInt(), 1);
        QVERIFY(data.locate(QStringLiteral("NOME"), QStringLiteral("dois")));
        // recNo() counts from zero, so the second row is 1. The failed search below must leave the
        // cursor there.
        QCOMPARE(data.recNo(), 1);
        QVERIFY(!data.locate(QStringLiteral("NOME"), QStringLiteral("tres")));
        QCOMPARE(data.recNo(), 1);
        // Without going back to the first row, the loop would start on the second and count 1
        // instead of 2.
        data.first();
        int seen = 0;
        while (!data.eof()) {
            ++seen;
            data.next();
        }
        QCOMPARE(seen, 2);
        // Outside edit mode a value cannot be set; the attempt throws.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 data.setValue(QStringLiteral("NOME"), QStringLiteral("sem edição")));
    }
};

// Runs on a core application without a GUI. The moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
