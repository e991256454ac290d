/*
 * Turns the command line, the environment and the connection files into HostLauncher::Options and
 * runs the launcher. Answers that need no display (help, version, option errors) come first, then
 * the display test, the application object and the settings. Settings are gathered as text in
 * order of precedence: flags, then the user's file, then the machine's. Last, signals are tied to
 * the launcher's stop(), and its result becomes the exit code.
 */
#include "HostLauncher.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdlib>
#include <memory>

#ifndef KOLMA_LIBRARY_FROM_BIN
// Taken relative to the program's folder; a build can define another path.
#define KOLMA_LIBRARY_FROM_BIN "../lib"
#endif
#ifndef KOLMA_VERSION
#define KOLMA_VERSION "0"
#endif

namespace {
const char kLibraryName[] = "libClassificacaoFinal.so";

// ok tells an unreadable file from an empty first line, since both return an empty string.
// trimmed() takes off the line end together with any blanks at either edge.
QString readFirstLine(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readLine()).trimmed() : QString();
}

// The library beside the launcher: installed (bin/../lib/<arch>/kolma), then as built
// (bin/../lib); else the bare name, for the dynamic linker's search.
QString defaultLibrary(const QString& programPath)
{
    // For /opt/kolma/bin/kolma-station and "../lib" the candidate is
    // /opt/kolma/bin/../lib/libClassificacaoFinal.so, returned as
    // /opt/kolma/lib/libClassificacaoFinal.so if it exists.
    const QDir bin = QFileInfo(programPath).absoluteDir();
    for (const char* relative : {KOLMA_LIBRARY_FROM_BIN, "../lib"}) {
        const QString candidate =
            bin.filePath(QLatin1String(relative) + QLatin1Char('/') + QLatin1String(kLibraryName));
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QLatin1String(kLibraryName);
}

QString programPath(const char* argv0)
{
    // The running program itself, wherever it was started from.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // The canonical path has its symbolic links resolved, so a link to the program still finds the
    // library beside the real file. It is empty when /proc can't be read, and argv[0] then has to
    // do.
    return self.isEmpty() ? QFile::decodeName(argv0) : self;
}

// NAME=value connection files: the user's, then the machine's (the library takes the first line of
// a name, so the user's wins name by name).
QStringList connectionFiles()
{
    const QString name = QStringLiteral("/kolma/connection.conf");
    QString userFolder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset, so the result never depends on the current
    // folder.
    if (userFolder.isEmpty() || QDir::isRelativePath(userFolder))
        userFolder = QDir::homePath() + QStringLiteral("/.config");
    QStringList paths{userFolder + name};
    QString machineFolders = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (machineFolders.isEmpty())
        machineFolders = QStringLiteral("/etc/xdg");
    for (const QString& folder : machineFolders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            paths << QDir::cleanPath(folder) + name;
    }
    paths << QStringLiteral("/etc") + name;
    // Keeps the first of equal paths, so precedence is unchanged. With XDG_CONFIG_DIRS=/etc the
    // path /etc/kolma/connection.conf comes up twice and is read once.
    paths.removeDuplicates();
    return paths;
}

const char kExitCodes[] =
    "Exit codes:\n"
    "  0    the station was closed\n"
    "  1    the library refused: cannot connect to the database, wrong settings,\n"
    "       or the station could not open\n"
    "  2    bad option, or a settings or password file that cannot be read\n"
    "  3    the station library was not found or is not a station library\n"
    "  4    no display (set QT_QPA_PLATFORM=offscreen to run without one; in a Wayland\n"
    "       session without Qt's Wayland plugin QT_QPA_PLATFORM=xcb runs it on XWayland)\n"
    "  --check: 0 every check passed, 1 one failed, 3 no station library\n"
    "  128+N  closed in order on signal N (130: SIGINT, 143: SIGTERM)\n";

// A display that cannot be opened ends Qt's start with a fatal message and an abort: say what
// happened and end with the launcher's code instead.
QtMessageHandler previousHandler = nullptr;
void displayStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only a fatal message means that the start failed; warnings and the like go on to the handler
    // that was there before.
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    QTextStream(stderr) << "kolma-station: cannot open the display (DISPLAY="
                        << qEnvironmentVariable("DISPLAY")
                        << ", WAYLAND_DISPLAY=" << qEnvironmentVariable("WAYLAND_DISPLAY")
                        << "); set QT_QPA_PLATFORM=offscreen to run without one" << Qt::endl;
    // Returning from here would let Qt abort. _Exit() ends the process without running destructors
    // or exit handlers on a half-built application; the message was already flushed by Qt::endl.
    std::_Exit(HostLauncher::ExitNoDisplay);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("kolma-station"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLMA_VERSION));
    const QString program = programPath(argv[0]);

    // Options first, without a display: --help and --version work anywhere.
    QCommandLineParser parser;
    // Makes "-platform offscreen" mean the same as "--platform offscreen"; otherwise the word
    // would be read as a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Opens the final classification station of the plant."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption library(QStringLiteral("library"),
                                     QStringLiteral("Station library to load (default: the one installed "
                                                    "with this program)."),
                                     QStringLiteral("path"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("File with the connection settings (NAME=value lines); "
                                                     "default: kolma/connection.conf of the user's "
                                                     "configuration folder, then of /etc."),
                                      QStringLiteral("file"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("SERVER NAME: a libpq connection string or a database name."),
        QStringLiteral("conninfo"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("USER NAME."),
                                  QStringLiteral("name"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("File whose first line is the password (else $KOLMA_DB_PASSWORD)."),
        QStringLiteral("file"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("DEFAULT COMPANY."),
                                     QStringLiteral("code"));
    const QCommandLineOption setCompany(QStringLiteral("set-company"),
                                        QStringLiteral("Company to set after connecting (SetEmpresa)."),
                                        QStringLiteral("code"));
    const QCommandLineOption modeless(QStringLiteral("modeless"),
                                      QStringLiteral("Open the station without waiting."));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Check what the station needs (server, role password, plant version, workstation, "
                       "printers, reader, services, hand-offs) without opening it or a display: one line "
                       "each; exit 0 only when all pass."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Capture the station into this PNG file, then close it."), QStringLiteral("file"));
    const QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                                   QStringLiteral("Milliseconds before capturing."), QStringLiteral("ms"),
                                   QStringLiteral("1500"));
    // Qt's own options, taken by the application object.
    QCommandLineOption platform(QStringLiteral("platform"), QStringLiteral("Qt platform plugin."),
                                QStringLiteral("name"));
    // Declared only so that parse() doesn't reject them as unknown; the value of neither is read
    // here.
    platform.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption display(QStringLiteral("display"), QStringLiteral("X display."),
                               QStringLiteral("name"));
    display.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({library, settings, server, user, passwordFile, company, setCompany, modeless, check,
                       screenshot, delay, platform, display});

    // Copied before the application object exists, because its constructor removes the options it
    // recognizes from argv.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() only reports an error, where process() would print and exit by itself with its own
    // code.
    if (!parser.parse(arguments)) {
        QTextStream(stderr) << "kolma-station: " << parser.errorText() << "\nTry 'kolma-station --help'."
                            << Qt::endl;
        return HostLauncher::ExitBadOption;
    }
    // addHelpOption() also registers --help-all, which gets the same text here.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QString text = parser.helpText();
        // Puts the plain program name in place of whatever path the program was started with.
        text.replace(QRegularExpression(QStringLiteral("^Usage: \\S*")),
                     QStringLiteral("Usage: kolma-station"));
        QTextStream(stdout) << text << '\n' << kExitCodes << Qt::flush;
        return HostLauncher::ExitOk;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << "kolma-station " << KOLMA_VERSION << Qt::endl;
        return HostLauncher::ExitOk;
    }
    if (!parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << "kolma-station: unexpected argument " << parser.positionalArguments().first()
                            << "\nTry 'kolma-station --help'." << Qt::endl;
        return HostLauncher::ExitBadOption;
    }
    bool delayOk = false;
    const int delayMs = parser.value(delay).toInt(&delayOk);
    // "0" is accepted and captures as soon as the event loop runs; "-5" and "2s" are refused.
    if (!delayOk || delayMs < 0) {
        QTextStream(stderr) << "kolma-station: --screenshot-delay takes milliseconds" << Qt::endl;
        return HostLauncher::ExitBadOption;
    }

    // An invisible station is never started by accident: running without a display is asked for.
    // The check opens no window and needs none.
    const bool checking = parser.isSet(check);
    // Naming a platform, by variable or by option, counts as asking, even if that platform shows
    // nothing.
    const bool platformAsked = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || parser.isSet(platform);
    if (!checking && !platformAsked && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !parser.isSet(display)) {
        QTextStream(stderr) << "kolma-station: no display (DISPLAY and WAYLAND_DISPLAY are not set); set "
                               "QT_QPA_PLATFORM=offscreen to run without one"
                            << Qt::endl;
        return HostLauncher::ExitNoDisplay;
    }
    std::unique_ptr<QCoreApplication> app;
    // QCoreApplication opens no display connection, so a check also works on a machine without
    // one. Widgets, message boxes included, can't be used on that path.
    if (checking) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        // The handler is in place only while the constructor runs. Left installed, it would report
        // any later fatal message as a display failure.
        previousHandler = qInstallMessageHandler(displayStartHandler);
        app = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(previousHandler);
    }

    QStringList lines;
    // A file given with --settings replaces the default files altogether; they are not merged.
    if (parser.isSet(settings)) {
        QFile file(parser.value(settings));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "kolma-station: cannot read " << parser.value(settings) << Qt::endl;
            return HostLauncher::ExitBadOption;
        }
        lines << QString::fromLocal8Bit(file.readAll());
    } else {
        for (const QString& path : connectionFiles()) {
            QFile file(path);
            // A default file that doesn't exist is passed over, but one that exists and can't be
            // opened stops the start, so that the station doesn't connect with part of its
            // settings missing.
            if (file.exists() && !file.open(QIODevice::ReadOnly)) {
                QTextStream(stderr) << "kolma-station: cannot read " << path << Qt::endl;
                return HostLauncher::ExitBadOption;
            }
            if (file.isOpen())
                lines << QString::fromLocal8Bit(file.readAll());
        }
    }
    // Flags come first so that they win over the file (the library takes the first line of a name).
    QStringList flagLines;
    if (parser.isSet(server))
        flagLines << QStringLiteral("SERVER NAME=") + parser.value(server);
    if (parser.isSet(user))
        flagLines << QStringLiteral("USER NAME=") + parser.value(user);
    // The password file outranks KOLMA_DB_PASSWORD, and either one outranks a PASSWORD line in a
    // connection file. An empty variable counts as unset, so it doesn't hide the file's line.
    if (parser.isSet(passwordFile)) {
        bool ok = false;
        const QString password = readFirstLine(parser.value(passwordFile), &ok);
        if (!ok) {
            QTextStream(stderr) << "kolma-station: cannot read " << parser.value(passwordFile) << Qt::endl;
            return HostLauncher::ExitBadOption;
        }
        flagLines << QStringLiteral("PASSWORD=") + password;
    } else if (!qEnvironmentVariableIsEmpty("KOLMA_DB_PASSWORD")) {
        flagLines << QStringLiteral("PASSWORD=") + qEnvironmentVariable("KOLMA_DB_PASSWORD");
    }
    if (parser.isSet(company))
        flagLines << QStringLiteral("DEFAULT COMPANY=") + parser.value(company);

    HostLauncher::Options options;
    options.libraryPath = parser.isSet(library) ? parser.value(library) : defaultLibrary(program);
    // With --server a and a file holding "SERVER NAME=b", the text begins "SERVER NAME=a" and the
    // file's line follows later, so a is used. Swapping the two lists would let files override
    // flags.
    options.settingsText = (flagLines + lines).join(QStringLiteral("\r\n"));
    // Empty when the option is absent, which makes run() skip SetEmpresa. This is separate from
    // --company, which only adds a DEFAULT COMPANY line to the settings.
    options.company = parser.value(setCompany);
    options.modal = !parser.isSet(modeless);
    // Leaves before the platform name is asked for, since that belongs to the graphical
    // application object.
    if (checking)
        return HostLauncher(options).check();
    options.screenshotPath = parser.value(screenshot);
    options.screenshotDelayMs = delayMs;
    // Known only now, after QApplication has chosen its plugin. It keeps reportError() from
    // opening a message box that nobody could see or dismiss.
    options.headless = QApplication::platformName() == QLatin1String("offscreen") ||
                       QApplication::platformName() == QLatin1String("minimal");
    // Nobody can close an invisible station by hand. Giving it a screenshot path makes the capture
    // timer close it, so a run without a display ends by itself; the picture goes to the current
    // folder.
    if (options.headless && options.screenshotPath.isEmpty())
        options.screenshotPath = QStringLiteral("station-screenshot.png");
    HostLauncher launcher(options);
    // Needs the application object, whose event loop serves the socket notifier. Declared after
    // the launcher, it is destroyed first, so no signal can reach the lambda once the launcher it
    // refers to is gone. Before this point SIGTERM and SIGINT keep the action they had at the
    // start.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, app.get(),
                     [&launcher](int signalNumber) { launcher.stop(signalNumber); });
    return launcher.run();
}
