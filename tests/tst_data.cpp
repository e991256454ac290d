// The module's database session: after-connect steps, shared routines, type mapping, and
// recovery from failed statements and dropped connections.
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QDate>
#include <QTest>
#include <memory>

class TestData : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    std::unique_ptr<TGlobal_Library> library;

    Connection& session() { return library->DBXConnection; }

    void connect(const QString& company)
    {
        library.reset(); // one DBXConnection at a time
        library = plant->openLibrary(company);
    }

    int auditRows()
    {
        return plant->scalar(QStringLiteral("SELECT count(*) FROM kolma.log_kolma WHERE usuario = :u"),
                             {{QStringLiteral("u"), plant->operatorUser()}})
            .toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        plant = std::make_unique<TestPlant>();
        plant->exec(QStringLiteral("CREATE TABLE kolma.teste_valor (id integer PRIMARY KEY, texto varchar(20), "
                                   "ativo smallint)"));
        plant->exec(QStringLiteral("INSERT INTO kolma.teste_valor VALUES (1, 'um', 1), (2, NULL, 1), (3, 'tres', 0)"));
        plant->exec(QStringLiteral("CREATE TABLE kolma.teste_numeros (p2 numeric(2,0), p4 numeric(4,0), "
                                   "p8 numeric(8,0), p18 numeric(18,0), peso numeric(12,3), livre numeric, "
                                   "i2 smallint, i4 integer, i8 bigint, quando timestamp(0), dia date)"));
        plant->exec(QStringLiteral("INSERT INTO kolma.teste_numeros VALUES (12, 1234, 12345678, 123456789012345678, "
                                   "1234.567, 42, 7, 8, 9000000000, '2026-01-02 03:04:05', '2026-01-02'), "
                                   "(NULL, NULL, NULL, NULL, NULL, 2.5, NULL, NULL, NULL, NULL, NULL)"));
        plant->exec(QStringLiteral("GRANT SELECT ON kolma.teste_valor, kolma.teste_numeros TO kolma_user"));
        // Ends the calling session as a server restart would, in the middle of a statement.
        plant->exec(QStringLiteral("CREATE FUNCTION kolma.teste_derruba() RETURNS integer LANGUAGE plpgsql SECURITY "
                                   "DEFINER AS $$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); "
                                   "PERFORM pg_sleep(5); RETURN 0; END $$"));
        plant->exec(QStringLiteral("GRANT EXECUTE ON FUNCTION kolma.teste_derruba() TO kolma_user"));
    }
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase()
    {
        library.reset();
        plant.reset();
    }

    void afterConnectSetsCompany_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("expected");
        QTest::newRow("12") << "12" << 12;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("spaces") << " 2 " << 2;
    }
    void afterConnectSetsCompany()
    {
        QFETCH(QString, company);
        QFETCH(int, expected);
        connect(company);
        QCOMPARE(EmpresaAtual(session()), expected);
        // The operator's rights come through the role; the operator stays the session user.
        QCOMPARE(Query(session(), QStringLiteral("SELECT CURRENT_USER")).scalar().toString(), QStringLiteral("kolma_user"));
        QCOMPARE(UsuarioBanco(session()), plant->operatorUser());
        library->SetEmpresa(7);
        QCOMPARE(EmpresaAtual(session()), 7);
    }

    void wrongRolePasswordRefusesConnection()
    {
        const QByteArray saved = qgetenv("KOLMA_ROLE_PASSWORD");
        qputenv("KOLMA_ROLE_PASSWORD", "WRONGPASSWORD0000000000000000");
        library.reset(); // one DBXConnection at a time
        library = std::make_unique<TGlobal_Library>();
        session().setDatabase(plant->serverName());
        session().setUserName(plant->operatorUser());
        session().setPassword(plant->operatorPassword());
        try {
            session().open();
            QFAIL("connected with a wrong role password");
        } catch (const DbError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("KOLMA_USER")), error.what());
            QVERIFY(!error.message().contains(QStringLiteral("WRONGPASSWORD")));
        }
        qputenv("KOLMA_ROLE_PASSWORD", saved);
        QVERIFY(!session().isOpen());
    }

    void wrongLoginIsAClearError()
    {
        library.reset(); // one DBXConnection at a time
        library = std::make_unique<TGlobal_Library>();
        session().setDatabase(plant->serverName());
        session().setUserName(plant->operatorUser());
        session().setPassword(QStringLiteral("not-the-password"));
        try {
            session().open();
            QFAIL("connected with a wrong password");
        } catch (const DbError& error) {
            QVERIFY(error.isConnectionLost());
            QVERIFY2(error.message().contains(QStringLiteral("password authentication failed")), error.what());
        }
    }

    void serverTime()
    {
        connect(QStringLiteral("1"));
        const QDateTime server = DataHoraServidor(session());
        QVERIFY(server.isValid());
        QCOMPARE(server.time().msec(), 0);
    }

    void consultaValor()
    {
        connect(QStringLiteral("1"));
        const QString table = QStringLiteral("KOLMA.TESTE_VALOR");
        const QVariant found = ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("ID"), 1);
        QCOMPARE(found.toString(), QStringLiteral("um"));
        const QVariant nullColumn = ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("ID"), 2);
        QVERIFY(!nullColumn.isNull());
        QCOMPARE(nullColumn.toString(), QString());
        QVERIFY(ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("ID"), 99).isNull());
        QVERIFY(ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("ID"), 3,
                              QStringLiteral("ATIVO = 1"))
                    .isNull());
        // A key given as text is bound as text, never spliced into the statement.
        QVERIFY(ConsultaValor(session(), table, QStringLiteral("TEXTO"), QStringLiteral("TEXTO"),
                              QStringLiteral("x' OR '1'='1"))
                    .isNull());
    }

    void lerConfiguracao()
    {
        connect(QStringLiteral("1"));
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET ativa_log_auditoria = 1"));
        QCOMPARE(LerConfiguracao(session(), QStringLiteral("ativa_log_auditoria")).toInt(), 1);
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET ativa_log_auditoria = NULL"));
        QVERIFY(LerConfiguracao(session(), QStringLiteral("ativa_log_auditoria")).isNull());
    }

    void auditLog_data()
    {
        QTest::addColumn<QString>("setting"); // SQL for the configuration
        QTest::addColumn<int>("rowsWritten");
        QTest::newRow("0 writes") << "UPDATE kolma.config_kolma SET ativa_log_auditoria = 0" << 1;
        QTest::newRow("1 writes nothing") << "UPDATE kolma.config_kolma SET ativa_log_auditoria = 1" << 0;
        QTest::newRow("null writes nothing") << "UPDATE kolma.config_kolma SET ativa_log_auditoria = NULL" << 0;
        QTest::newRow("no row writes nothing") << "DELETE FROM kolma.config_kolma" << 0;
    }
    void auditLog()
    {
        QFETCH(QString, setting);
        QFETCH(int, rowsWritten);
        connect(QStringLiteral("1"));
        plant->exec(QStringLiteral("BEGIN"));
        plant->exec(QStringLiteral("CREATE TEMP TABLE saved_config AS SELECT * FROM kolma.config_kolma"));
        plant->exec(QStringLiteral("COMMIT"));
        plant->exec(setting);
        const int before = auditRows();
        GravaLogAuditoria(session(), QStringLiteral("1234"), QStringLiteral("55"), QStringLiteral("66"));
        QCOMPARE(auditRows(), before + rowsWritten);
        if (rowsWritten) {
            const QString text = plant->scalar(QStringLiteral("SELECT observacao FROM kolma.log_kolma WHERE usuario = :u "
                                                              "ORDER BY data DESC LIMIT 1"),
                                               {{QStringLiteral("u"), plant->operatorUser()}})
                                     .toString();
            QCOMPARE(text, QStringLiteral("ID_LOTE_ABATE:55; ID_REGISTRO_ABATE:66; Codigo de Barras:1234"));
        }
        plant->exec(QStringLiteral("DELETE FROM kolma.config_kolma"));
        plant->exec(QStringLiteral("INSERT INTO kolma.config_kolma SELECT * FROM saved_config"));
        plant->exec(QStringLiteral("DROP TABLE saved_config"));
    }

    void auditLogNeverRaises()
    {
        connect(QStringLiteral("1"));
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET ativa_log_auditoria = 0"));
        plant->exec(QStringLiteral("REVOKE INSERT ON kolma.log_kolma FROM kolma_user"));
        session().beginTransaction();
        GravaLogAuditoria(session(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
        // The caller's transaction is still usable.
        QCOMPARE(Query(session(), QStringLiteral("SELECT 1")).scalar().toInt(), 1);
        session().rollback();
        plant->exec(QStringLiteral("GRANT INSERT ON kolma.log_kolma TO kolma_user"));
    }

    void inListTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("column"); // empty: refused
        QTest::newRow("int") << QVariant(42) << "numero";
        QTest::newRow("short") << QVariant::fromValue<short>(4) << "numero";
        QTest::newRow("byte") << QVariant::fromValue<uchar>(4) << "numero";
        QTest::newRow("double") << QVariant(2.5) << "numero";
        QTest::newRow("date") << QVariant(QDate(2026, 5, 1)) << "data";
        QTest::newRow("text") << QVariant(QStringLiteral("ação")) << "caracter";
        QTest::newRow("bool") << QVariant(true) << "";
        QTest::newRow("64-bit integer") << QVariant(qlonglong(5)) << "";
        QTest::newRow("null") << QVariant() << "";
    }
    void inListTypes()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, column);
        connect(QStringLiteral("1"));
        LimpaClausulaIn(session(), 777);
        if (column.isEmpty()) {
            try {
                InsereClausulaIn(session(), 777, value);
                QFAIL("accepted an unsupported type");
            } catch (const AppError& error) {
                QCOMPARE(error.message(), QStringLiteral("Tipo de dado inválido!"));
            }
            QCOMPARE(Query(session(), QStringLiteral("SELECT count(*) FROM kolma.clausula_in WHERE chave = 777"))
                         .scalar()
                         .toInt(),
                     0);
            return;
        }
        InsereClausulaIn(session(), 777, value);
        // The list belongs to the session that filled it.
        const QVariant stored =
            Query(session(), QStringLiteral("SELECT %1 FROM kolma.clausula_in WHERE chave = 777").arg(column)).scalar();
        if (column == QLatin1String("numero"))
            QCOMPARE(stored.toDouble(), value.toDouble());
        else if (column == QLatin1String("data"))
            QCOMPARE(stored.toDate(), value.toDate());
        else
            QCOMPARE(stored.toString(), value.toString());
        LimpaClausulaIn(session(), 777);
        QCOMPARE(
            Query(session(), QStringLiteral("SELECT count(*) FROM kolma.clausula_in WHERE chave = 777")).scalar().toInt(),
            0);
    }

    void resultTypes()
    {
        connect(QStringLiteral("1"));
        Query query(session(), QStringLiteral("SELECT * FROM kolma.teste_numeros ORDER BY p2 NULLS LAST"));
        query.exec();
        QVERIFY(query.next());
        const auto type = [&](const char* name) { return query.fields().at(query.fieldIndex(QString::fromLatin1(name))).type; };
        QCOMPARE(type("p2"), FieldType::Int8);
        QCOMPARE(type("P4"), FieldType::Int16);
        QCOMPARE(type("P8"), FieldType::Int32);
        QCOMPARE(type("P18"), FieldType::Int64);
        QCOMPARE(type("PESO"), FieldType::Float);
        QCOMPARE(type("LIVRE"), FieldType::Number);
        QCOMPARE(type("QUANDO"), FieldType::DateTime);
        QCOMPARE(type("DIA"), FieldType::Date);
        QCOMPARE(query.value(QStringLiteral("P18")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(query.value(QStringLiteral("P18")).toLongLong(), 123456789012345678LL);
        QCOMPARE(query.value(QStringLiteral("PESO")).toDouble(), 1234.567);
        QCOMPARE(query.value(QStringLiteral("LIVRE")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(query.value(QStringLiteral("I8")).toLongLong(), 9000000000LL);
        QCOMPARE(query.value(QStringLiteral("QUANDO")).toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(query.value(QStringLiteral("DIA")).toDate(), QDate(2026, 1, 2));
        QVERIFY(query.next());
        QVERIFY(query.value(QStringLiteral("P8")).isNull());
        QCOMPARE(query.value(QStringLiteral("LIVRE")).toDouble(), 2.5);
        // Dates bound as parameters come back as they went, whatever the session's time zone.
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET fuso_horario = 'KOL-05:00'"));
        connect(QStringLiteral("1"));
        Query echo(session(), QStringLiteral("SELECT CAST(:d AS timestamp(0)) D, CAST(:e AS date) E"));
        echo.bind(QStringLiteral("d"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        echo.bind(QStringLiteral("e"), QDate(2026, 1, 2));
        echo.exec();
        QVERIFY(echo.next());
        QCOMPARE(echo.value(QStringLiteral("D")).toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(echo.value(QStringLiteral("E")).toDate(), QDate(2026, 1, 2));
        plant->exec(QStringLiteral("UPDATE kolma.config_kolma SET fuso_horario = NULL"));
    }

    void failedStatementInTransaction()
    {
        connect(QStringLiteral("1"));
        session().beginTransaction();
        QVERIFY_THROWS_EXCEPTION(DbError, Query(session(), QStringLiteral("SELECT * FROM no_such_table")).exec());
        session().rollback();
        QCOMPARE(Query(session(), QStringLiteral("SELECT 2")).scalar().toInt(), 2);
    }

    void lostWhileRowsStream_data()
    {
        QTest::addColumn<bool>("transacao");
        QTest::addColumn<bool>("todasAsLinhas"); // false: the caller keeps only the first row
        QTest::newRow("autocommit, every row read") << false << true;
        QTest::newRow("transaction, every row read") << true << true;
        QTest::newRow("transaction, first row only") << true << false;
    }
    void lostWhileRowsStream()
    {
        QFETCH(bool, transacao);
        QFETCH(bool, todasAsLinhas);
        connect(QStringLiteral("1"));
        const int pid = Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
        if (transacao)
            session().beginTransaction();
        const auto perdida = [](const DbError& error) {
            return error.isConnectionLost() && error.message() == DbError::connectionLostText();
        };
        // The first row is made before the second one ends the session: the failure shows at the
        // exec or at a fetch, never as the end of the result.
        bool perdeu = false;
        try {
            Query rows(session(), QStringLiteral("SELECT g, CASE WHEN g = 2 THEN kolma.teste_derruba() END "
                                                 "FROM generate_series(1, 3) g"));
            rows.exec();
            while (rows.next()) {
                if (!todasAsLinhas)
                    break;
            }
        } catch (const DbError& error) {
            QVERIFY2(perdida(error), error.what());
            perdeu = true;
        }
        if (todasAsLinhas)
            QVERIFY2(perdeu, "a fetch that lost its session read as the end of the result");
        if (transacao) {
            // Nothing runs in a new session until the caller has rolled back.
            try {
                Query(session(), QStringLiteral("SELECT 1")).exec();
                QFAIL("a lost transaction was silently replaced");
            } catch (const DbError& error) {
                QVERIFY2(perdida(error), error.what());
            }
            QVERIFY(session().transactionLost());
            QVERIFY_THROWS_EXCEPTION(DbError, session().commit());
            session().rollback();
        }
        QCOMPARE(EmpresaAtual(session()), 1);
        QVERIFY(Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt() != pid);
    }

    // Each statement is planned once per session and runs again with new values, which travel as
    // parameters and never as text of the statement; a new session prepares it again.
    void statementsPreparedOncePerSession()
    {
        connect(QStringLiteral("1"));
        const QString sql = QStringLiteral("SELECT texto, :valor::text ECO FROM kolma.teste_valor WHERE id = :id");
        const QString perigoso = QStringLiteral("x'); DROP TABLE kolma.teste_valor; --");
        const auto roda = [&](int id, const QString& valor) -> QString {
            Query q(session(), sql);
            q.bind(QStringLiteral("id"), id);
            q.bind(QStringLiteral("valor"), valor);
            q.exec();
            [&] { QVERIFY(q.next()); }();
            return q.value(QStringLiteral("TEXTO")).toString() + QLatin1Char('|') + q.value(QStringLiteral("ECO")).toString();
        };
        const auto preparados = [&] {
            Query q(session(), QStringLiteral("SELECT string_agg(statement, ' / ') FROM pg_prepared_statements WHERE "
                                              "statement LIKE '%ECO FROM kolma.teste_valor%' AND statement NOT LIKE '%pg_prepared%'"));
            return q.scalar().toString();
        };
        QCOMPARE(roda(1, perigoso), QStringLiteral("um|") + perigoso);
        QCOMPARE(roda(3, QStringLiteral("dois")), QStringLiteral("tres|dois"));
        // One prepared statement, the program's text with numbered parameters, no value in it.
        QCOMPARE(preparados(), QStringLiteral("SELECT texto, $1::text ECO FROM kolma.teste_valor WHERE id = $2"));
        const int pid = Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
        plant->exec(QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
        QVERIFY_THROWS_EXCEPTION(DbError, Query(session(), QStringLiteral("SELECT 1")).exec());
        QCOMPARE(roda(1, QStringLiteral("de novo")), QStringLiteral("um|de novo"));
        QCOMPARE(preparados(), QStringLiteral("SELECT texto, $1::text ECO FROM kolma.teste_valor WHERE id = $2"));
    }

    void droppedConnectionReopens()
    {
        connect(QStringLiteral("12"));
        const int pid = Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
        plant->exec(QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
        try {
            Query(session(), QStringLiteral("SELECT 1")).exec();
            QFAIL("a statement on a dropped connection succeeded");
        } catch (const DbError& error) {
            QVERIFY2(error.isConnectionLost(), error.what());
            QVERIFY2(error.message().contains(QStringLiteral("conexão")), error.what());
        }
        // The next use reconnects and runs the session steps again.
        QCOMPARE(EmpresaAtual(session()), 12);
        QVERIFY(Query(session(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt() != pid);
    }
};

QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
