#include "HostLauncher.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#ifndef KOLMA_DEFAULT_LIBRARY
#define KOLMA_DEFAULT_LIBRARY "libClassificacaoFinal.so"
#endif

namespace {
QString readFirstLine(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readLine()).trimmed() : QString();
}
} // namespace

int main(int argc, char* argv[])
{
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") &&
                           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (noDisplay) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QTextStream(stderr) << "kolma-station: no display found, running offscreen" << Qt::endl;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kolma-station"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the final classification station of the plant."));
    parser.addHelpOption();
    const QCommandLineOption library(QStringLiteral("library"), QStringLiteral("Station library to load."),
                                     QStringLiteral("path"), QStringLiteral(KOLMA_DEFAULT_LIBRARY));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("File with the connection settings (NAME=value lines)."),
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
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Capture the station into this PNG file, then close it."), QStringLiteral("file"));
    const QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                                   QStringLiteral("Milliseconds before capturing."), QStringLiteral("ms"),
                                   QStringLiteral("1500"));
    parser.addOptions(
        {library, settings, server, user, passwordFile, company, setCompany, modeless, screenshot, delay});
    parser.process(app);

    QStringList lines;
    if (parser.isSet(settings)) {
        QFile file(parser.value(settings));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "kolma-station: cannot read " << parser.value(settings) << Qt::endl;
            return 2;
        }
        lines << QString::fromLocal8Bit(file.readAll());
    }
    // Flags come first so that they win over the file (the library takes the first line of a name).
    QStringList flagLines;
    if (parser.isSet(server))
        flagLines << QStringLiteral("SERVER NAME=") + parser.value(server);
    if (parser.isSet(user))
        flagLines << QStringLiteral("USER NAME=") + parser.value(user);
    if (parser.isSet(passwordFile)) {
        bool ok = false;
        const QString password = readFirstLine(parser.value(passwordFile), &ok);
        if (!ok) {
            QTextStream(stderr) << "kolma-station: cannot read " << parser.value(passwordFile) << Qt::endl;
            return 2;
        }
        flagLines << QStringLiteral("PASSWORD=") + password;
    } else if (!qEnvironmentVariableIsEmpty("KOLMA_DB_PASSWORD")) {
        flagLines << QStringLiteral("PASSWORD=") + qEnvironmentVariable("KOLMA_DB_PASSWORD");
    }
    if (parser.isSet(company))
        flagLines << QStringLiteral("DEFAULT COMPANY=") + parser.value(company);

    HostLauncher::Options options;
    options.libraryPath = parser.value(library);
    options.settingsText = (flagLines + lines).join(QStringLiteral("\r\n"));
    options.company = parser.value(setCompany);
    options.modal = !parser.isSet(modeless);
    options.screenshotPath = parser.value(screenshot);
    options.screenshotDelayMs = parser.value(delay).toInt();
    options.headless = QApplication::platformName() == QLatin1String("offscreen") ||
                       QApplication::platformName() == QLatin1String("minimal");
    if (options.headless && options.screenshotPath.isEmpty())
        options.screenshotPath = QStringLiteral("station-screenshot.png");
    return HostLauncher(options).run();
}
