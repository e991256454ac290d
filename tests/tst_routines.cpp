// Routines that need no database: settings text, parameter parsing, hex text, workstation names,
// and the clock tolerance.
#include "data/Rotinas7.h"
#include "data/SenhaPapel.h"
#include "data/ServerClockCheck.h"
#include "data/SettingsText.h"
#include "data/SqlText.h"
#include "support/StrictWarnings.h"

#include <QTest>

class TestRoutines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { failOnUnexpectedWarnings(); }
    // Runs after each test and data row, even a failed one, so a ClientName set by one cannot
    // decide the workstation name in the next.
    void cleanup() { qunsetenv("ClientName"); }

    void settingsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString crlf = QStringLiteral("SERVER NAME=plant\r\nUSER NAME=op\r\nPASSWORD=a=b=c\r\n");
        QTest::newRow("crlf") << crlf << "USER NAME"
                              << "op";
        QTest::newRow("lf") << "SERVER NAME=plant\nUSER NAME=op\n"
                            << "USER NAME"
                            << "op";
        // A lone CR ends a line too, so all three line-end styles give the same values.
        QTest::newRow("cr") << "SERVER NAME=plant\rUSER NAME=op\r"
                            << "USER NAME"
                            << "op";
        // Names are matched without regard to case; the text has "user name" and the query asks
        // for "USER NAME".
        QTest::newRow("lower-case name") << "user name=op\r\n"
                                         << "USER NAME"
                                         << "op";
        // Only the first "=" separates name from value; the later ones belong to the value, so the
        // password is "a=b=c".
        QTest::newRow("equals inside value") << crlf << "PASSWORD"
                                             << "a=b=c";
        // A missing name gives an empty text, so a caller cannot tell it from a name with an empty
        // value.
        QTest::newRow("missing name") << crlf << "DEFAULT COMPANY"
                                      << "";
        QTest::newRow("first line wins") << "PASSWORD=one\nPASSWORD=two"
                                         << "PASSWORD"
                                         << "one";
        // A value may itself look like a list of settings. Splitting at blanks or at the last "="
        // would break a connection string like this one.
        QTest::newRow("conninfo value") << "SERVER NAME=host=127.0.0.1 port=5433 dbname=plant"
                                        << "SERVER NAME"
                                        << "host=127.0.0.1 port=5433 dbname=plant";
        // A line without "=" is skipped and does not stop the search in the lines after it.
        QTest::newRow("line without equals") << "garbage\nPASSWORD=x"
                                             << "PASSWORD"
                                             << "x";
    }
    void settingsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(SettingsText(text).value(name), expected);
    }

    // Each parameter outside quotes and comments becomes a "?", and its name is listed in upper
    // case in the order of the marks.
    void namedParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "SELECT * FROM T WHERE A = :a AND B = :Chave"
                               << "SELECT * FROM T WHERE A = ? AND B = ?" << QStringList{"A", "CHAVE"};
        QTest::newRow("numbered") << "WHERE X = :1"
                                  << "WHERE X = ?" << QStringList{"1"};
        // A name used twice is listed twice. Positional binding needs one value for each "?", so
        // the list must have as many entries as there are marks.
        QTest::newRow("repeated") << "SUBSTR(C,1,LENGTH(:CRACHA)) = :CRACHA"
                                  << "SUBSTR(C,1,LENGTH(?)) = ?" << QStringList{"CRACHA", "CRACHA"};
        // The double colon is a PostgreSQL cast: ":v" is replaced, while "::text" stays and adds
        // no parameter.
        QTest::newRow("cast kept") << "SELECT :v::text"
                                   << "SELECT ?::text" << QStringList{"V"};
        // The doubled quote in 'it''s :no' does not end the text, so the :no after it is still
        // quoted. Names in double quotes are left alone in the same way.
        QTest::newRow("quoted text kept")
            << "SELECT ':no', 'it''s :no', \"A:B\" FROM T WHERE Y = :yes"
            << "SELECT ':no', 'it''s :no', \"A:B\" FROM T WHERE Y = ?" << QStringList{"YES"};
        // A line comment ends at the line break and a block comment at its closing mark; only then
        // does :b count as a parameter.
        QTest::newRow("comments kept") << "SELECT 1 -- :no\n/* :no */ WHERE a = :b"
                                       << "SELECT 1 -- :no\n/* :no */ WHERE a = ?" << QStringList{"B"};
        QTest::newRow("time literal") << "SELECT '12:30'"
                                      << "SELECT '12:30'" << QStringList{};
    }
    void namedParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        QFETCH(QStringList, names);
        const SqlText text(sql);
        QCOMPARE(text.positional(), positional);
        QCOMPARE(text.parameterNames(), names);
    }

    // Four digits make one character, low byte first: "4100" is the bytes 41 and 00, which give
    // U+0041, the letter A.
    void hexParaTexto_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ABC") << QByteArray("410042004300") << "ABC";
        // The fifth digit does not complete a character and is dropped.
        QTest::newRow("odd length") << QByteArray("41004") << "A";
        QTest::newRow("lower-case digits") << QByteArray("e900") << QString(QChar(0xE9));
        QTest::newRow("empty") << QByteArray() << "";
        // "zz" counts as byte 00 and "41" is the high byte, so the result is U+4100 and not an
        // error.
        QTest::newRow("not hex counts as zero") << QByteArray("zz41") << QString(QChar(0x4100));
    }
    void hexParaTexto()
    {
        QFETCH(QByteArray, hex);
        QFETCH(QString, expected);
        QCOMPARE(HexParaTexto(hex), expected);
    }

    // The last two columns differ because the full and the short name apply different rules to the
    // same ClientName.
    void workstationName_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<bool>("usesClientName");
        QTest::addColumn<bool>("shortUsesClientName");
        QTest::newRow("terminal client") << "caixa07" << true << true;
        // Trimming serves only to measure the length; the name itself is returned with its spaces.
        QTest::newRow("spaces kept") << " caixa07 " << true << true;
        QTest::newRow("Console") << "Console" << false << false;
        QTest::newRow("MS Sans Serif") << "MS Sans Serif" << false << false;
        QTest::newRow("three characters") << "abc" << false << false;
        // Seven characters long, but only three remain after trimming, which is too short to be
        // used.
        QTest::newRow("three after trimming") << "  abc  " << false << false;
        QTest::newRow("empty") << "" << false << false;
        // The full name rejects a ClientName with a question mark or with U+00FF and falls back to
        // the computer name; the short name accepts both.
        QTest::newRow("question mark") << "caixa?7" << false << true;
        QTest::newRow("y diaeresis") << QStringLiteral("caixa\u00ff") << false << true;
    }
    void workstationName()
    {
        QFETCH(QString, clientName);
        QFETCH(bool, usesClientName);
        QFETCH(bool, shortUsesClientName);
        qputenv("ClientName", clientName.toUtf8());
        // The fallback is computed with NomeComputador(), so the test does not depend on the
        // machine it runs on. Either way the result is in upper case.
        QCOMPARE(NomeEstacaoTrabalho(), usesClientName ? clientName.toUpper() : NomeComputador().toUpper());
        QCOMPARE(NomeEstacaoTrabalhoCurto(),
                 shortUsesClientName ? clientName.toUpper() : NomeComputador().toUpper());
    }

    void shortNameReadsFifteenCharacters()
    {
        qputenv("ClientName", "terminal-muito-longo");
        // The first fifteen characters include the second hyphen: 8 + 1 + 5 + 1. The full name is
        // not cut.
        QCOMPARE(NomeEstacaoTrabalhoCurto(), QStringLiteral("TERMINAL-MUITO-"));
        QCOMPARE(NomeEstacaoTrabalho(), QStringLiteral("TERMINAL-MUITO-LONGO"));
    }

    void rolePasswordHash_data()
    {
        const QString senha = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
        // Made by mkpasswd (create-plant.sh) and by pgcrypto's crypt(..., gen_salt('bf')).
        const QString bcrypt2b =
            QStringLiteral("$2b$08$bppSOj4411hekxiBk55gxe6Nmxu3VKXnCD2103iJzVpUBgNfu7uRm");
        // The two hashes differ in prefix and in cost, 08 and 04. Both are read from the hash
        // itself, so the caller passes only password and hash.
        const QString bcrypt2a =
            QStringLiteral("$2a$04$abcdefghijklmnopqrstuu8NRleuFkXbF8Y7DmUoZyGTWLd7RbDmW");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<bool>("confere");
        QTest::newRow("right, $2b$") << senha << bcrypt2b << true;
        QTest::newRow("right, pgcrypto's $2a$") << senha << bcrypt2a << true;
        // The difference is in the 29th and last character, so a comparison that ignored the end
        // of the password would be noticed.
        QTest::newRow("last character differs")
            << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ013") << bcrypt2b << false;
        QTest::newRow("lower case") << senha.toLower() << bcrypt2b << false;
        QTest::newRow("empty password") << QString() << bcrypt2b << false;
        QTest::newRow("no hash") << senha << QString() << false;
        // A stored plain password must not match itself; the second argument has to be a real
        // hash.
        QTest::newRow("the password as hash") << senha << senha << false;
        // The first 29 characters are the prefix and cost (7) and the salt (22). With no digest
        // after them there is nothing to compare, so the answer is no.
        QTest::newRow("salt only") << senha << bcrypt2b.left(29) << false;
    }
    void rolePasswordHash()
    {
        QFETCH(QString, senha);
        QFETCH(QString, hash);
        QFETCH(bool, confere);
        QCOMPARE(SenhaPapel::confere(senha, hash), confere);
    }

    void clockTolerance_data()
    {
        QTest::addColumn<int>("serverAheadSeconds");
        QTest::addColumn<int>("localMs");   // milliseconds of the local clock when the server is asked
        QTest::addColumn<int>("readingMs"); // time the server's answer took
        QTest::addColumn<bool>("opens");
        QTest::newRow("2h59 ahead") << (2 * 3600 + 59 * 60) << 0 << 0 << true;
        // The limit of 10800 seconds is itself allowed, in both directions; 10801 is refused.
        QTest::newRow("exactly 3h ahead") << 3 * 3600 << 0 << 0 << true;
        QTest::newRow("exactly 3h behind") << -3 * 3600 << 0 << 0 << true;
        QTest::newRow("3h01 ahead") << (3 * 3600 + 60) << 0 << 0 << false;
        QTest::newRow("3h01 behind") << -(3 * 3600 + 60) << 0 << 0 << false;
        QTest::newRow("one second over") << (3 * 3600 + 1) << 0 << 0 << false;
        QTest::newRow("one second over behind") << -(3 * 3600 + 1) << 0 << 0 << false;
        // The server answers in whole seconds while the local clock keeps its milliseconds.
        QTest::newRow("exactly 3h behind, local at .700") << -3 * 3600 << 700 << 5 << true;
        QTest::newRow("exactly 3h ahead, local at .700") << 3 * 3600 << 700 << 5 << true;
        // A second ends between the readings.
        QTest::newRow("exactly 3h behind across a second") << -3 * 3600 << 990 << 20 << true;
        // The local clock goes from 01:30:00.990 to 01:30:01.010 and the server reports 04:30:01.
        // That is 10801 whole seconds from the first reading but 10800 from the second, so both
        // readings have to be considered.
        QTest::newRow("exactly 3h ahead across a second") << 3 * 3600 << 990 << 20 << true;
        QTest::newRow("3h01 behind, local at .700") << -(3 * 3600 + 60) << 700 << 5 << false;
        QTest::newRow("3h01 ahead across a second") << (3 * 3600 + 60) << 990 << 20 << false;
    }
    void clockTolerance()
    {
        QFETCH(int, serverAheadSeconds);
        QFETCH(int, localMs);
        QFETCH(int, readingMs);
        QFETCH(bool, opens);
        // At 01:30, three hours behind falls on 22:30 of the previous day, so the rows also check
        // that the date is part of the comparison.
        const QDateTime before(QDate(2026, 3, 1), QTime(1, 30, 0, localMs));
        // The server is read half-way and drops the fraction of its second.
        const QDateTime serverNow = before.addMSecs(readingMs / 2).addSecs(serverAheadSeconds);
        const QTime t = serverNow.time();
        // Built without milliseconds, as the server sends it. In the row 3h behind at .700, the
        // server's 22:30:00.702 becomes 22:30:00, which is 10800.7 seconds before the first local
        // reading and must still be accepted.
        const QDateTime server(serverNow.date(), QTime(t.hour(), t.minute(), t.second()));
        const QDateTime after = before.addMSecs(readingMs);
        QCOMPARE(ServerClockCheck::withinTolerance(server, before, after), opens);
        // The call without a second reading is comparable only when the answer took no time,
        // because then both readings are equal.
        if (readingMs == 0)
            QCOMPARE(ServerClockCheck::withinTolerance(server, before), opens);
    }
};

// No window system is needed. The include below is required because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRoutines)
#include "tst_routines.moc"
