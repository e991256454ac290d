// The supervisor login against real database roles: right and wrong passwords, unknown users,
// the forced letter cases, and the Enter and Esc rules.
#include "data/Global_Library.h"
#include "forms/TF_VerificaSenha.h"
#include "support/ModalWatcher.h"
#include "support/ScopedEnv.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Drives the supervisor login dialog with simulated keys and clicks and checks what it accepts,
// what it tells the operator and what its second database session leaves behind. A plant and one
// supervisor role are made once and shared; a test opens its own dialog through showDialog(),
// fills the boxes with type() and then reads Conectou, the result code and the focus. Where a
// message box may appear, a ModalWatcher is created before the dialog, so it is already listening
// when a key or a click opens one.
class TestPassword : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    std::unique_ptr<TGlobal_Library> library;
    QString supervisor;
    const QString password = QStringLiteral("senha123x");

    // The caller owns the dialog, which is destroyed when the pointer goes out of scope at the end
    // of the test. A missing activation ends the run with qFatal because QVERIFY returns without a
    // value and cannot be used in a method that returns one.
    std::unique_ptr<TF_VerificaSenha> showDialog()
    {
        auto dialog = std::make_unique<TF_VerificaSenha>();
        dialog->show();
        dialog->activateWindow();
        // The focus checks need this wait: QApplication::focusWidget() is null while no window of
        // the program is active.
        if (!QTest::qWaitForWindowActive(dialog.get()))
            qFatal("the login dialog did not become active");
        return dialog;
    }
    // Empties what the box already shows, such as the user name filled in on opening, and then
    // sends the characters one by one, so the forced letter case acts on them as it does for an
    // operator.
    static void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        plant = std::make_unique<TestPlant>();
        // PostgreSQL roles belong to the whole server and not to one database, so the process id
        // keeps parallel runs apart; process 4711 gets sup_4711.
        supervisor = QStringLiteral("sup_%1").arg(QCoreApplication::applicationPid());
        plant->createOperator(supervisor, password);
        library.reset(); // one DBXConnection at a time
        library = plant->openLibrary();
    }
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase()
    {
        // The global pointer is cleared before the library is destroyed, so it does not point at a
        // dead object, and the plant goes last because the library was opened from it.
        Global_Library = nullptr;
        library.reset();
        plant.reset();
    }

    void opensWithTheCurrentUserAndThePasswordBoxFocused()
    {
        auto dialog = showDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Login"));
        QCOMPARE(dialog->Usuario->text(), plant->operatorUser().toUpper());
        QCOMPARE(QApplication::focusWidget(), dialog->Senha);
        QCOMPARE(dialog->Senha->echoMode(), QLineEdit::Password);
        QVERIFY(!dialog->Conectou);
    }

    // The words supervisor and operator are placeholders that login() swaps for real role names.
    // The unknown user and the other user are tried with the supervisor's right password, so the
    // refusal can only come from the pairing.
    void login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "supervisor" << password << true;
        QTest::newRow("capitals are tried in lower case") << "SUPERVISOR" << password.toUpper() << true;
        QTest::newRow("wrong password") << "supervisor" << QStringLiteral("errada999") << false;
        QTest::newRow("unknown user") << "ninguem_kolma" << password << false;
        QTest::newRow("password of another user") << "operator" << password << false;
    }
    void login()
    {
        QFETCH(QString, user);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The first letter picks the form to type: SUPERVISOR becomes SUP_4711 and supervisor
        // stays sup_4711.
        if (user.compare(QLatin1String("supervisor"), Qt::CaseInsensitive) == 0)
            user = user.at(0).isUpper() ? supervisor.toUpper() : supervisor;
        else if (user == QLatin1String("operator"))
            user = plant->operatorUser();

        ModalWatcher watcher;
        auto dialog = showDialog();
        type(dialog->Usuario, user);
        type(dialog->Senha, typed);
        // The role was created in lower case but the box holds upper case. PostgreSQL compares
        // login names exactly, so an accepted row also shows that the dialog does not send the
        // box's text as it stands.
        QCOMPARE(dialog->Usuario->text(), user.toUpper());
        QCOMPARE(dialog->Senha->text(), typed.toLower());
        QTest::keyClick(dialog->Senha, Qt::Key_Return);

        QCOMPARE(dialog->Conectou, accepted);
        // The second session is closed and keeps no password.
        QVERIFY(!dialog->DBXConnection.isOpen());
        QVERIFY(dialog->DBXConnection.sqlDatabase().password().isEmpty());
        if (accepted) {
            QCOMPARE(watcher.count(), 0);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            return;
        }
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message, QStringLiteral("Senha e usuário não combinam !"));
        QCOMPARE(watcher.last().icon, QStringLiteral("critical"));
        // The refusal must not repeat the password that was typed.
        QVERIFY(!watcher.allText().contains(typed.toLower()));
        QVERIFY(dialog->isVisible());
        // This asks the dialog for its own focus widget, which is kept even while the window is
        // inactive after the message box closed.
        QCOMPARE(dialog->focusWidget(), dialog->Senha);
    }

    // OK with an empty box never tries: libpq would take the login from its environment.
    void emptyBoxIsAWrongLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("source"); // where libpq could find what is missing
        QTest::newRow("no password, PGPASSWORD") << "supervisor" << false << "PGPASSWORD";
        QTest::newRow("no password, password file") << "supervisor" << false << "PGPASSFILE";
        QTest::newRow("no user, PGUSER") << "" << true << "PGUSER";
        QTest::newRow("blank user, PGUSER") << "   " << true << "PGUSER";
    }
    void emptyBoxIsAWrongLogin()
    {
        QFETCH(QString, user);
        QFETCH(bool, withPassword);
        QFETCH(QString, source);
        if (user == QLatin1String("supervisor"))
            user = supervisor;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile passFile(folder.filePath(QStringLiteral("pgpass")));
        QVERIFY(passFile.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password, and the stars match any server.
        // The entry would therefore log the supervisor in if libpq were allowed to look for a
        // password.
        passFile.write(QStringLiteral("*:*:*:%1:%2\n").arg(supervisor, password).toUtf8());
        passFile.close();
        // libpq ignores a password file that the group or others can read, so with wider rights
        // the row would pass without testing anything.
        QVERIFY(passFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        // One source per row holds a usable value. The others are given an empty value or a path
        // that does not exist, so libpq does not fall back on the password file in the home
        // directory either.
        ScopedEnv pgUser("PGUSER", source == QLatin1String("PGUSER") ? supervisor.toUtf8() : QByteArray());
        ScopedEnv pgPassword("PGPASSWORD",
                             source == QLatin1String("PGPASSWORD") ? password.toUtf8() : QByteArray());
        ScopedEnv pgPassFile("PGPASSFILE", source == QLatin1String("PGPASSFILE")
                                               ? passFile.fileName().toUtf8()
                                               : QByteArray("/nonexistent"));

        ModalWatcher watcher;
        auto dialog = showDialog();
        type(dialog->Usuario, user);
        if (withPassword)
            type(dialog->Senha, password);
        else
            dialog->Senha->clear();
        // OK is clicked because Enter behaves differently here: with an empty password it only
        // moves the focus and shows no message.
        QTest::mouseClick(dialog->B_Ok, Qt::LeftButton);

        QVERIFY(!dialog->Conectou);
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message, QStringLiteral("Senha e usuário não combinam !"));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->DBXConnection.isOpen());
    }

    void enterWithAnEmptyPasswordMovesToThePasswordBox()
    {
        ModalWatcher watcher;
        auto dialog = showDialog();
        type(dialog->Usuario, supervisor);
        dialog->Senha->clear();
        QTest::keyClick(dialog->Usuario, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog->Senha);
        // Enter in the empty password box tries nothing either.
        QTest::keyClick(dialog->Senha, Qt::Key_Return);
        QCOMPARE(watcher.count(), 0);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->Conectou);
    }

    void cancelAfterAFailedTryReturnsFalse()
    {
        ModalWatcher watcher;
        auto dialog = showDialog();
        type(dialog->Usuario, supervisor);
        type(dialog->Senha, QStringLiteral("errada"));
        QTest::keyClick(dialog->Senha, Qt::Key_Return);
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(dialog->focusWidget(), dialog->Senha);
        // Esc must leave the result as rejected and Conectou false even though a try was made
        // before it.
        QTest::keyClick(dialog->Senha, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->Conectou);
    }
};

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
