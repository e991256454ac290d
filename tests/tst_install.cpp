// The station as a plant installs it: the Debian packages built from this build and unpacked into
// a throwaway root, the installed launcher run from there (its library, sounds and settings found
// with no build or source folder), its manners without a display and on signals, and the
// installation settings read key by key.
#include "platform/InstallationSettings.h"
#include "support/ScopedEnv.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

namespace {
// Where the packages put things, as this build installs them (/usr, /etc and the multiarch folder).
const QString kBin = QStringLiteral(KOLMA_INSTALL_BINDIR);
// The compiler joins the macro, itself a string literal, with the suffix. These constants are
// absolute paths, so the tests reach an unpacked file by putting root directly in front of them.
const QString kLib = QStringLiteral(KOLMA_INSTALL_LIBDIR "/kolma");
const QString kData = QStringLiteral(KOLMA_INSTALL_DATADIR);
const QString kEtc = QStringLiteral(KOLMA_INSTALL_SYSCONFDIR "/kolma");

// Makes the missing folders and replaces an existing file. A failed QVERIFY2 in here leaves only
// this helper: the failure is recorded, but the calling test goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
    // Owner only, because connection files written through here can hold the login password.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// What a finished process left behind. An exitCode of -1 stands for a crash or a kill; the
// expected codes in the tables are zero or above, so such an end cannot pass for one of them.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

// The packages, the unpacked root and the plant are made once in initTestCase and shared by all
// cases, which only read the packages. What a case writes, its home and configuration folders,
// goes into a QTemporaryDir of its own.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    QString root; // the unpacked packages
    QString launcher;
    // Created only after the packages are unpacked, so a failed packaging step ends the run before
    // a plant is made. The cases take the server name, the database name and the operator's login
    // from it.
    std::unique_ptr<TestPlant> plant;

    // The environment of a plant's station PC: no display unless a case gives one, the user's
    // and the machine's configuration in the test's folders, no system data folders.
    QProcessEnvironment stationEnvironment(const QString& home) const
    {
        // Starting from the test's own environment keeps PATH and the like. KOLMA_ROLE_PASSWORD is
        // not among the names removed below, so the launcher inherits it from the test run;
        // refusedLoginLogsNoSecret replaces or removes it itself.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Left in place, these would let the session of whoever runs the tests decide the display,
        // the settings file, the passwords or the amount of logging.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KOLMA_SETTINGS",
                                 "KOLMA_DB_PASSWORD", "QT_LOGGING_RULES", "KOLMA_ROLE_PASSWORD_FILE"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home + QStringLiteral("/etc-xdg"));
        // Nothing creates this folder, so sounds and other data can't be found through the system
        // data folders, only through the launcher's own installation.
        env.insert(QStringLiteral("XDG_DATA_DIRS"), home + QStringLiteral("/no-data"));
        // The same workstation name as in the UPDATE of initTestCase and in the log line the
        // start-up tests wait for; change them together.
        env.insert(QStringLiteral("ClientName"), QStringLiteral("ESTACAO01"));
        return env;
    }
    // The user's connection file holds the login, the machine's the server and company: the
    // launcher started as the menu entry starts it, without options.
    void writeConnectionFiles(const QString& home, const QString& password)
    {
        // The user name here is wrong on purpose: the login succeeds only if the user's file
        // overrides the machine's. Server and company stand in this file alone, so both files have
        // to be read and merged.
        writeFile(home + QStringLiteral("/etc-xdg/kolma/connection.conf"),
                  QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\nUSER NAME=someone-else\n")
                      .arg(plant->serverName())
                      .toUtf8());
        writeFile(
            home + QStringLiteral("/.config/kolma/connection.conf"),
            QStringLiteral("USER NAME=%1\nPASSWORD=%2\n").arg(plant->operatorUser(), password).toUtf8());
    }
    // Collects the result of a process the caller has already started; environment and working
    // folder must be set before that start. On a timeout the process is killed, and the output it
    // wrote until then is still returned for the failure message.
    static Run run(QProcess& process, int timeoutMs = 60000)
    {
        Run result;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            // Waits for the killed process to end, so that exitStatus below reports a crash and
            // the exit code becomes -1.
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    // For the packaging tools and the administration command: they inherit the test's environment
    // unchanged, unlike the station, which gets stationEnvironment. The limit is five minutes
    // instead of one, as building and checking packages is slow.
    static Run runTool(const QString& program, const QStringList& arguments, const QString& folder = {})
    {
        QProcess process;
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.start(program, arguments);
        return run(process, 300000);
    }

private Q_SLOTS:
    // The order matters: build the packages, unpack them, locate the launcher, then create the
    // plant. If a check fails here, Qt Test runs none of the test functions, so they may rely on
    // root, launcher and plant.
    void initTestCase()
    {
        QVERIFY(work.isValid());
        // The packages of this build, as CI makes them.
        const QString packages = work.filePath(QStringLiteral("packages"));
        // cpack looks for its configuration in the working folder, hence the build folder as the
        // last argument. The -B option sends the packages to the temporary folder, so older ones
        // in the build folder can't be picked up by mistake.
        const Run cpack =
            runTool(QStringLiteral(KOLMA_CPACK),
                    {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), packages},
                    QStringLiteral(KOLMA_BINARY_DIR));
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.out + cpack.err));
        // Sorting by name fixes the positions checked below: kolma-plant-db comes before
        // kolma-station.
        const QStringList debs = QDir(packages).entryList({QStringLiteral("*.deb")}, QDir::Files, QDir::Name);
        QCOMPARE(debs.size(), 2);
        QVERIFY2(debs.at(0).startsWith(QLatin1String("kolma-plant-db_")), qPrintable(debs.join(' ')));
        QVERIFY2(debs.at(1).startsWith(QLatin1String("kolma-station_")), qPrintable(debs.join(' ')));
        root = work.filePath(QStringLiteral("root"));
        for (const QString& deb : debs) {
            // Option -x only extracts files: it runs no maintainer script, registers nothing with
            // dpkg and needs no root rights. Both packages go into the same root, as on a PC that
            // has both installed.
            const Run unpack = runTool(QStringLiteral("dpkg-deb"),
                                       {QStringLiteral("-x"), QDir(packages).filePath(deb), root});
            QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.err));
        }
        launcher = root + kBin + QStringLiteral("/kolma-station");
        QVERIFY(QFileInfo(launcher).isExecutable());

        plant = std::make_unique<TestPlant>();
        // A keyboard-type reader: no serial port for the start-up to look for.
        plant->exec(QStringLiteral(
            "UPDATE kolma_pcp.parametro_balanca SET tipo_leitor = 'L' WHERE estacao = 'ESTACAO01'"));
    }
    // Qt Test calls this before each data row too, not just once per test function.
    void init() { failOnUnexpectedWarnings(); }

    void packagesHoldTheStationAndTheDatabaseScripts_data()
    {
        QTest::addColumn<QString>("path");
        // The explicit QString matters where string concatenation yields a builder object: a row's
        // values must have exactly the type of their column, or Qt Test aborts.
        QTest::newRow("launcher") << QString(kBin + QLatin1String("/kolma-station"));
        QTest::newRow("graphics encoder") << QString(kBin + QLatin1String("/kolma-grf-encode"));
        QTest::newRow("library") << QString(kLib + QLatin1String("/libClassificacaoFinal.so"));
        QTest::newRow("sound ok") << QString(kData + QLatin1String("/kolma/sounds/Ok.wav"));
        QTest::newRow("sound erro") << QString(kData + QLatin1String("/kolma/sounds/Erro.wav"));
        QTest::newRow("installation settings") << QString(kEtc + QLatin1String("/station.ini"));
        QTest::newRow("connection settings") << QString(kEtc + QLatin1String("/connection.conf"));
        QTest::newRow("menu entry") << QString(kData + QLatin1String("/applications/kolma-station.desktop"));
        QTest::newRow("plant database") << QString(kData + QLatin1String("/kolma/db/create-plant.sh"));
        QTest::newRow("plant upgrade") << QString(kData + QLatin1String("/kolma/db/upgrade-plant.sh"));
        QTest::newRow("versioned changes") << QString(kData + QLatin1String("/kolma/db/sqitch/sqitch.plan"));
        QTest::newRow("plant backup") << QString(kData + QLatin1String("/kolma/db/backup-plant.sh"));
        QTest::newRow("plant restore") << QString(kData + QLatin1String("/kolma/db/restore-plant.sh"));
        QTest::newRow("menu icon") << QString(
            kData + QLatin1String("/icons/hicolor/scalable/apps/kolma-station.svg"));
        QTest::newRow("launcher manual") << QString(kData + QLatin1String("/man/man1/kolma-station.1.gz"));
        QTest::newRow("encoder manual") << QString(kData + QLatin1String("/man/man1/kolma-grf-encode.1.gz"));
        // Two packages times three files give six rows, for example the README.md under
        // doc/kolma-station. The path serves as the row name, so a failure tells which package
        // lacks which file.
        for (const char* package : {"kolma-station", "kolma-plant-db"}) {
            for (const char* file : {"copyright", "changelog.gz", "README.md"}) {
                const QString path =
                    kData + QStringLiteral("/doc/%1/%2").arg(QLatin1String(package), QLatin1String(file));
                QTest::newRow(qPrintable(path)) << path;
            }
        }
        QTest::newRow("backup timer example")
            << QString(kData + QLatin1String("/doc/kolma-plant-db/examples/kolma-plant-backup.timer"));
        QTest::newRow("plant administration") << QString(kBin + QLatin1String("/kolma-planta"));
    }
    void packagesHoldTheStationAndTheDatabaseScripts()
    {
        QFETCH(QString, path);
        // isFile follows symbolic links, so a link whose target is not there fails as well as a
        // missing file.
        QVERIFY2(QFileInfo(root + path).isFile(), qPrintable(path));
    }

    void packageDeclaresItsRuntimeDependencies()
    {
        const QString packages = work.filePath(QStringLiteral("packages"));
        // With no match, value(0) gives an empty name instead of stopping on an assertion; the
        // checks on the output then fail with a message.
        const QString deb = QDir(packages).entryList({QStringLiteral("kolma-station_*.deb")}).value(0);
        // With a single field named, dpkg-deb prints just that field's value, so a package name
        // found in the output really stands in Depends and not in the description.
        const Run fields =
            runTool(QStringLiteral("dpkg-deb"),
                    {QStringLiteral("-f"), QDir(packages).filePath(deb), QStringLiteral("Depends")});
        // Matched as part of the text, so an entry with a version bound still counts. The list
        // includes Qt's database driver and platform plugins: Qt loads them at run time, so a scan
        // of the linked libraries alone would not find them. The adduser package brings the
        // addgroup command that the postinst script calls.
        for (const char* package :
             {"libqt6widgets6", "libqt6sql6-psql", "libqt6serialport6", "qt6-qpa-plugins", "qt6-wayland",
              "libxcb1", "libpq5", "libcrypt1", "adduser"})
            QVERIFY2(fields.out.contains(QLatin1String(package)), qPrintable(fields.out));
        // The group of the role password file.
        const Run postinst =
            runTool(QStringLiteral("dpkg-deb"),
                    {QStringLiteral("--info"), QDir(packages).filePath(deb), QStringLiteral("postinst")});
        // dpkg-deb prints the script's text without running it, so the test creates no group on
        // the machine.
        QVERIFY2(postinst.out.contains(QStringLiteral("addgroup --system kolma")), qPrintable(postinst.out));
        // The plant's edits under /etc survive upgrades.
        const Run conffiles =
            runTool(QStringLiteral("dpkg-deb"),
                    {QStringLiteral("--info"), QDir(packages).filePath(deb), QStringLiteral("conffiles")});
        QVERIFY2(conffiles.out.contains(kEtc + QStringLiteral("/station.ini")), qPrintable(conffiles.out));
    }

    // Debian's own check of both packages finds no error and no warning.
    void lintianFindsNothing()
    {
        const QString packages = work.filePath(QStringLiteral("packages"));
        // The --fail-on option turns findings of these two levels into a non-zero exit code, the
        // only thing checked below. A display limit of 0 lifts the cap on repeated tags, so a
        // failure message lists all of them.
        QStringList arguments{QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                              QStringLiteral("--tag-display-limit"), QStringLiteral("0")};
        for (const QString& deb : QDir(packages).entryList({QStringLiteral("*.deb")}, QDir::Files))
            arguments << QDir(packages).filePath(deb);
        const Run lintian = runTool(QStringLiteral("lintian"), arguments);
        QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.out + lintian.err));
    }

    // The installed READMEs name the installed paths, never the source tree's, and the menu
    // entry's icon is installed.
    void installedDocumentationNamesInstalledPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("names");
        QTest::newRow("station README") << QString(kData + QLatin1String("/doc/kolma-station/README.md"))
                                        << QString(kData + QLatin1String("/kolma/db/standby.sh"));
        QTest::newRow("plant database README")
            << QString(kData + QLatin1String("/doc/kolma-plant-db/README.md"))
            << QString(kData + QLatin1String("/kolma/db/upgrade-plant.sh"));
    }
    void installedDocumentationNamesInstalledPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, names);
        QFile file(root + path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(names), qPrintable(names));
        // Finds db/ only at the start of a line or after a space, a backtick or an opening
        // parenthesis, that is, as a relative path. In /usr/share/kolma/db/upgrade-plant.sh a
        // slash stands before db, so it does not match. The multiline option lets ^ match at every
        // line, not just at the start of the text.
        static const QRegularExpression sourcePath(QStringLiteral("(^|[ `(])db/|build/bin/"),
                                                   QRegularExpression::MultilineOption);
        const QRegularExpressionMatch found = sourcePath.match(text);
        // Shows 120 characters around the match. For a match at position 10 the start would be
        // -50; mid then cuts off the part before the text and returns its first 70 characters.
        QVERIFY2(!found.hasMatch(), qPrintable(text.mid(found.capturedStart() - 60, 120)));
        QFile entry(root + kData + QStringLiteral("/applications/kolma-station.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The line breaks on both sides demand the whole line. A name without folder or suffix is
        // looked up in the icon theme, where the package puts kolma-station.svg under hicolor.
        QVERIFY(entry.readAll().contains("\nIcon=kolma-station\n"));
    }

    // The graphics encoder as a plant runs it: its help and version, and a picture encoded with
    // nothing on standard error (no window system, no runtime folder needed).
    void graphicsEncoderManners_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text"); // how standard output, or error on a failure, starts
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: kolma-grf-encode IMAGE";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "kolma-grf-encode 1.";
        // The picture comes from the source folder, as the test's input and not as something
        // installed. The expected start contains LOGO.GRF, so the row also shows that the second
        // argument becomes the name of the graphic.
        QTest::newRow("picture") << QStringList{qEnvironmentVariable("KOLMA_SOURCE_DIR") +
                                                    "/share/labels/logo-kolma.png",
                                                "LOGO.GRF"}
                                 << 0 << "~DGE:LOGO.GRF,";
        QTest::newRow("no arguments") << QStringList{} << 2 << "Usage: kolma-grf-encode IMAGE";
    }
    void graphicsEncoderManners()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        QTemporaryDir home;
        QProcessEnvironment env = stationEnvironment(home.path());
        // Qt warns on standard error when code asks for the runtime folder and this variable is
        // unset; the check for an empty standard error would then fail.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(root + kBin + QStringLiteral("/kolma-grf-encode"), arguments);
        const Run result = run(process);
        QCOMPARE(result.exitCode, exitCode);
        // The usage goes to standard error when the arguments are wrong.
        const QString written = exitCode == 0 ? result.out : result.err;
        QVERIFY2(written.startsWith(text), qPrintable(written.left(200)));
        if (exitCode == 0)
            QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    }

    // The installed administration command finds its SQL and plan under share/kolma/db: on the
    // demo plant nothing is missing for ESTACAO01.
    void installedPlantCommandRuns()
    {
        const Run r = runTool(root + kBin + QStringLiteral("/kolma-planta"),
                              {QStringLiteral("-d"), plant->databaseName(), QStringLiteral("pendencias"),
                               QStringLiteral("1"), QStringLiteral("ESTACAO01")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // The exit code alone would not tell a complete workstation from one with a list of open
        // points, so the Portuguese text for "nothing is missing" is required too.
        QVERIFY2(r.out.contains(QStringLiteral("nada falta")), qPrintable(r.out));
    }

    // Nothing installed points into the build or the source folder.
    void binariesHoldNoBuildPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("launcher") << QString(kBin + QLatin1String("/kolma-station"));
        QTest::newRow("library") << QString(kLib + QLatin1String("/libClassificacaoFinal.so"));
        QTest::newRow("graphics encoder") << QString(kBin + QLatin1String("/kolma-grf-encode"));
    }
    void binariesHoldNoBuildPath()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Stands before the row's data is used, so each row is reported as skipped and not as
        // passed.
        QSKIP("A sanitizer build keeps the source file names in the binary for its reports.");
#endif
        QFETCH(QString, path);
        QFile binary(root + path);
        QVERIFY(binary.open(QIODevice::ReadOnly));
        const QByteArray content = binary.readAll();
        for (const QString& folder :
             {QStringLiteral(KOLMA_BINARY_DIR), qEnvironmentVariable("KOLMA_SOURCE_DIR")}) {
            // An empty folder name would be found in any file, and the next check would then fail
            // with an empty message. This one points to the unset variable instead.
            QVERIFY(!folder.isEmpty());
            // cleanPath drops a trailing or doubled slash, so /src/kolma/ is searched for as
            // /src/kolma and also matches where a file name follows. encodeName gives the bytes as
            // they would stand in the binary.
            QVERIFY2(!content.contains(QFile::encodeName(QDir::cleanPath(folder))), qPrintable(folder));
        }
    }

    void launcherManners_data()
    {
        // The rows fix the launcher's exit codes: 0 for help and version, 2 for wrong options or
        // an unreadable password file, 3 for a library that can't be loaded and 4 for no usable
        // display.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display"); // empty: none
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString help = QStringLiteral("Exit codes:");
        QTest::newRow("help, no display") << QStringList{"--help"} << ""
                                          << "" << 0 << help << "";
        // With an unreachable display, exit code 0 is possible only if help is answered before the
        // launcher depends on a window system; the version rows ask for the same.
        QTest::newRow("help, display unreachable") << QStringList{"--help"} << ":4711"
                                                   << "" << 0 << help << "";
        QTest::newRow("version, no display") << QStringList{"--version"} << ""
                                             << "" << 0 << "kolma-station 1."
                                             << "";
        QTest::newRow("version, display unreachable") << QStringList{"--version"} << ":4711"
                                                      << "" << 0 << "kolma-station 1."
                                                      << "";
        QTest::newRow("no display") << QStringList{} << ""
                                    << "" << 4 << ""
                                    << "QT_QPA_PLATFORM=offscreen";
        QTest::newRow("display unreachable") << QStringList{} << ":4711"
                                             << "" << 4 << ""
                                             << "cannot open the display (DISPLAY=:4711";
        QTest::newRow("bad option") << QStringList{"--no-such-option"} << ""
                                    << "" << 2 << ""
                                    << "Unknown option 'no-such-option'";
        // The offscreen platform takes the display out of play, so this row and the next reach
        // their own error instead of ending with code 4.
        QTest::newRow("unreadable password file")
            << QStringList{"--password-file", "/nonexistent/password"} << ""
            << "offscreen" << 2 << ""
            << "cannot read /nonexistent/password";
        QTest::newRow("library not found")
            << QStringList{"--library", "/nonexistent/libClassificacaoFinal.so"} << ""
            << "offscreen" << 3 << ""
            << "/nonexistent/libClassificacaoFinal.so";
    }
    void launcherManners()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        QProcessEnvironment env = stationEnvironment(home.path());
        // Set only when the row names one, so that "none" means an absent variable and not an
        // empty one.
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(launcher, arguments);
        const Run result = run(process);
        QVERIFY2(result.exitCode == exitCode,
                 qPrintable(QString::number(result.exitCode) + ' ' + result.err));
        // An empty expected text is contained in any output, so a row that leaves out or err empty
        // checks nothing on that stream.
        QVERIFY2(result.out.contains(out), qPrintable(result.out));
        QVERIFY2(result.err.contains(err), qPrintable(result.err));
    }

    // Started as the menu entry starts it: the library, the sounds and the connection come from
    // the installed folders and the configuration folders.
    void installedStationStartsOffscreen()
    {
        QTemporaryDir home;
        writeConnectionFiles(home.path(), plant->operatorPassword());
        QProcessEnvironment env = stationEnvironment(home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Turns on the debug messages of this category, so that the workstation and sound lines
        // checked below can appear in the log.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kolma.station.debug=true"));
        const QString screenshot = home.filePath(QStringLiteral("station.png"));
        QProcess process;
        process.setProcessEnvironment(env);
        // An empty folder of its own, so a path relative to the build or source folder would lead
        // nowhere.
        process.setWorkingDirectory(home.path());
        // The screenshot option also ends the program: the test sends no signal and relies on the
        // station leaving by itself within the limit of run.
        process.start(launcher, {QStringLiteral("--screenshot"), screenshot});
        const Run result = run(process);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // The size of a missing file is 0, so this covers both no screenshot and an empty one.
        QVERIFY(QFileInfo(screenshot).size() > 0);
        QVERIFY2(result.err.contains(QStringLiteral("station open on workstation ESTACAO01")),
                 qPrintable(result.err));
        const QString sounds = QDir::cleanPath(root + kData + QStringLiteral("/kolma/sounds"));
        // One arg call fills both places marked %1. The inner quotes belong to the expected text,
        // as Qt's debug output puts strings in quotes.
        QVERIFY2(result.err.contains(QStringLiteral("sounds: \"%1/Ok.wav\" \"%1/Erro.wav\"").arg(sounds)),
                 qPrintable(result.err));
    }

    // A signal closes the station in order: the reader's settings are stored, the library released.
    void signalClosesTheStationInOrder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalClosesTheStationInOrder()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir home;
        writeConnectionFiles(home.path(), plant->operatorPassword());
        QProcessEnvironment env = stationEnvironment(home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Lies below the XDG_CONFIG_HOME set by stationEnvironment, so the station writes into
        // this case's folder and not into the real user's configuration.
        const QString portIni = home.filePath(QStringLiteral(".config/kolma/VORPELIN/PORT.INI"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        // A delay of 600000 ms is ten minutes, far beyond the waits of one minute here, so the
        // station stays open until the signal comes.
        process.start(launcher, {QStringLiteral("--screenshot"), home.filePath(QStringLiteral("never.png")),
                                 QStringLiteral("--screenshot-delay"), QStringLiteral("600000")});
        QString err;
        // Each read empties the process's buffer and the line may arrive in pieces, so the text is
        // gathered in err over the repeated tries. The signal must wait for this line: sent
        // earlier, it would hit a station still starting up.
        QTRY_VERIFY2_WITH_TIMEOUT((err += QString::fromUtf8(process.readAllStandardError()))
                                      .contains(QStringLiteral("station open on workstation")),
                                  qPrintable(err), 60000);
        // The file must not exist yet, or finding it afterwards would not show that closing the
        // station wrote it.
        QVERIFY(!QFile::exists(portIni));
        ::kill(pid_t(process.processId()), signalNumber);
        const Run result = run(process);
        // For SIGTERM this is 128 + 15 = 143, for SIGINT 128 + 2 = 130. A process killed outright
        // by the signal gives -1 in run, so the test passes only if the station catches the signal
        // and exits by itself.
        QVERIFY2(result.exitCode == 128 + signalNumber, qPrintable(err + result.err));
        QVERIFY(QFile::exists(portIni));
        QSettings ini(portIni, QSettings::IniFormat);
        QVERIFY(ini.childGroups().contains(QStringLiteral("ComPortLeitor")));
        // A missing key also reads as an empty string, so this demands that the key exists and has
        // a value.
        QVERIFY(!ini.value(QStringLiteral("ComPortLeitor/BaudRate")).toString().isEmpty());
        // Without the picture, it was the signal and not the screenshot timer that ended the
        // station.
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("never.png"))));
    }

    // A refused login or role password ends with the launcher's code and a log that holds no secret.
    void refusedLoginLogsNoSecret_data()
    {
        QTest::addColumn<bool>("wrongLogin");
        QTest::addColumn<QString>("role"); // right, wrong, or file: from a file that cannot be read
        QTest::addColumn<QString>("logged");
        QTest::newRow("wrong role password") << false << "wrong"
                                             << "";
        QTest::newRow("wrong login password") << true << "right"
                                              << "";
        QTest::newRow("role password file unreadable")
            << false << "file"
            << "kolma.data: cannot read the role password file /nonexistent/role-password";
    }
    void refusedLoginLogsNoSecret()
    {
        QFETCH(bool, wrongLogin);
        QFETCH(QString, role);
        QFETCH(QString, logged);
        QTemporaryDir home;
        const QString loginPassword = wrongLogin ? TestPlant::randomPassword(20) : plant->operatorPassword();
        const QString rightRolePassword = qEnvironmentVariable("KOLMA_ROLE_PASSWORD");
        // The "right" row depends on this password from the test's environment, and an empty one
        // would be found in any log by the search below.
        QVERIFY(!rightRolePassword.isEmpty());
        writeConnectionFiles(home.path(), loginPassword);
        QProcessEnvironment env = stationEnvironment(home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Turns on all of the station's log categories, so the secrets are searched for in its
        // most talkative output.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kolma.*=true"));
        // Made for each row, though only the "wrong" row hands it to the launcher; in the others
        // its search simply finds nothing.
        const QString wrongRolePassword = TestPlant::randomPassword(29).toUpper();
        if (role == QLatin1String("wrong"))
            env.insert(QStringLiteral("KOLMA_ROLE_PASSWORD"), wrongRolePassword);
        if (role == QLatin1String("file")) {
            // Removes the inherited password first, so that the unreadable file is the only source
            // left.
            env.remove(QStringLiteral("KOLMA_ROLE_PASSWORD"));
            env.insert(QStringLiteral("KOLMA_ROLE_PASSWORD_FILE"),
                       QStringLiteral("/nonexistent/role-password"));
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(launcher, {});
        const Run result = run(process);
        // A refusal has a code of its own, apart from the 2, 3 and 4 of launcherManners, so a
        // start that failed for another of those reasons does not pass here.
        QVERIFY2(result.exitCode == 1, qPrintable(result.err));
        QVERIFY2(result.err.contains(QStringLiteral("DBSyncXE: ")), qPrintable(result.err));
        QVERIFY2(result.err.contains(logged), qPrintable(result.err));
        const QString log = result.out + result.err;
        // The operator's real password is searched for even when the row logs in with a wrong one,
        // since the launcher could only have it from somewhere it should not print.
        for (const QString& secret :
             {loginPassword, plant->operatorPassword(), rightRolePassword, wrongRolePassword})
            QVERIFY2(!log.contains(secret), qPrintable(log));
        // Catches a connection string written to the log even if the value after the equals sign
        // is masked or is none of the four secrets.
        QVERIFY2(!log.contains(QStringLiteral("password="), Qt::CaseInsensitive), qPrintable(log));
    }

    // The machine's file under /etc (here a folder of XDG_CONFIG_DIRS) and the user's on top, key by key;
    // KOLMA_SETTINGS alone replaces them.
    void settingsMergeKeyByKey_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The folders first and second play two machine-wide configuration folders. LPT1 is in the
        // user's file and in the first folder, COM1 in both machine folders, LPT2 only in the
        // second and LPT3 in none, so each row singles out one step of the search.
        QTest::newRow("machine's when the user's lacks it") << false << "sounds/ok"
                                                            << "/machine/ok.wav";
        QTest::newRow("user's when it has it") << false << "ports/LPT1"
                                               << "/dev/usb/lp-user";
        QTest::newRow("first machine folder wins") << false << "ports/COM1"
                                                   << "/dev/ttyFirst";
        QTest::newRow("second machine folder fills in") << false << "ports/LPT2"
                                                        << "tcp://10.0.0.9:9100";
        QTest::newRow("none has it") << false << "ports/LPT3"
                                     << "default";
        QTest::newRow("named file only") << true << "ports/LPT1"
                                         << "/dev/usb/lp-named";
        // The first machine folder does set sounds/ok, yet the default is expected: a file named
        // by KOLMA_SETTINGS is not filled up from the others.
        QTest::newRow("named file, nothing else") << true << "sounds/ok"
                                                  << "default";
    }
    void settingsMergeKeyByKey()
    {
        QFETCH(bool, named);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("user/kolma/station.ini")), "[ports]\nLPT1=/dev/usb/lp-user\n");
        writeFile(dir.filePath(QStringLiteral("first/kolma/station.ini")),
                  "[ports]\nLPT1=/dev/usb/lp-machine\nCOM1=/dev/ttyFirst\n[sounds]\nok=/machine/ok.wav\n");
        writeFile(dir.filePath(QStringLiteral("second/kolma/station.ini")),
                  "[ports]\nCOM1=/dev/ttySecond\nLPT2=tcp://10.0.0.9:9100\n");
        writeFile(dir.filePath(QStringLiteral("named.ini")), "[ports]\nLPT1=/dev/usb/lp-named\n");
        // Named objects, not temporaries, so the three settings hold until the checks at the end
        // of the function are done.
        ScopedEnv user("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("user"))));
        // The colon separates the folders, and their order is their rank: for COM1 the value from
        // first wins over the one from second.
        ScopedEnv machine("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("first")) + ':' +
                                                               dir.filePath(QStringLiteral("second"))));
        ScopedEnv file("KOLMA_SETTINGS",
                       named ? QFile::encodeName(dir.filePath(QStringLiteral("named.ini"))) : QByteArray());
        // Called in the test process itself, without the launcher. The rows run one after another
        // in this process with different folders, so value must follow the current environment; a
        // result kept from an earlier row would fail here.
        QCOMPARE(InstallationSettings::value(key, QStringLiteral("default")), expected);
        // XDG_CONFIG_DIRS does not name /etc here, yet its file must still be in the list, and in
        // last place.
        if (!named)
            QCOMPARE(InstallationSettings::filePaths().constLast(), QStringLiteral("/etc/kolma/station.ini"));
    }
};

// Uses a QCoreApplication, so the test program itself needs no display; the station it starts
// takes its platform from the environment built for each case.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
