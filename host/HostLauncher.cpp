/*
 * Loads the station library at run time, finds its functions by name and calls them in a fixed
 * order: connect, set the company if one was given, open the station, LibExit, unload. After each
 * of these library calls call() asks the library for its error text, and a failure becomes the
 * exit code. stop() can arrive from the event loop while run() is still inside the station, so the
 * two share m_stopSignal and m_stationOpen. check() is a separate path that opens no window.
 */
#include "HostLauncher.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdint>

namespace {
using DBSyncXEFn = void (*)(std::intptr_t, std::intptr_t, const char*);
using SetEmpresaFn = void (*)(double);
using ExStationFn = void (*)(std::intptr_t, std::uint8_t);
using LibExitFn = void (*)();
using LastErrorFn = const char* (*)();
using CheckFn = const char* (*)(const char*, int*);
} // namespace

// Writes straight to standard error instead of through reportError(), whose message box would need
// a QApplication.
int HostLauncher::check()
{
    if (!m_library.load()) {
        QTextStream(stderr) << "kolma-station: cannot load " << m_options.libraryPath << ": "
                            << m_library.errorString() << Qt::endl;
        return ExitNoLibrary;
    }
    const auto verificar = reinterpret_cast<CheckFn>(m_library.resolve("KolmaVerificarEstacao"));
    const auto lastError = reinterpret_cast<LastErrorFn>(m_library.resolve("KolmaLastError"));
    // A file that loads but lacks either function counts as no station library.
    if (!verificar || !lastError) {
        QTextStream(stderr) << "kolma-station: " << m_options.libraryPath << " has no station check"
                            << Qt::endl;
        return ExitNoLibrary;
    }
    int falhas = 0;
    const QByteArray settings = m_options.settingsText.toLocal8Bit();
    QTextStream(stdout) << QString::fromUtf8(verificar(settings.constData(), &falhas)) << Qt::flush;
    const QString error = QString::fromUtf8(lastError());
    if (!error.isEmpty())
        QTextStream(stderr) << "kolma-station: " << error << Qt::endl;
    // Both sources must be clear: no failed check but an error text still gives 1.
    return falhas == 0 && error.isEmpty() ? ExitOk : ExitStationError;
}

// m_library reads the path from m_options, not from the moved-from parameter, so m_options must
// stay declared before m_library.
HostLauncher::HostLauncher(Options options) : m_options(std::move(options)), m_library(m_options.libraryPath)
{
}

void HostLauncher::reportError(const QString& message) const
{
    QTextStream(stderr) << "kolma-station: " << message << Qt::endl;
    if (!m_options.headless)
        QMessageBox::critical(nullptr, QStringLiteral("Classificação Final"), message);
}

// Runs after the library function, not instead of it: what is only the label for the message.
// Without KolmaLastError there is no error text, and the step counts as done.
bool HostLauncher::call(const char* what)
{
    const QString error = m_lastError ? QString::fromUtf8(m_lastError()) : QString();
    if (error.isEmpty())
        return true;
    reportError(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), error));
    return false;
}

// Must run before the station opens: a modal station holds run() until it closes, and the timer
// then fires inside the station's own event loop.
void HostLauncher::scheduleScreenshot()
{
    if (m_options.screenshotPath.isEmpty())
        return;
    const QString path = m_options.screenshotPath;
    QTimer::singleShot(m_options.screenshotDelayMs, qApp, [path] {
        QWidget* target = QApplication::activeModalWidget();
        if (!target) {
            const QList<QWidget*> windows = QApplication::topLevelWidgets();
            for (QWidget* window : windows) {
                if (window->isVisible()) {
                    target = window;
                    break;
                }
            }
        }
        if (!target) {
            QTextStream(stderr) << "kolma-station: no window to capture" << Qt::endl;
            return;
        }
        if (target->grab().save(path))
            QTextStream(stdout) << "kolma-station: screenshot written to " << path << Qt::endl;
        else
            QTextStream(stderr) << "kolma-station: could not write " << path << Qt::endl;
        // Closes the window even when saving failed, so that an unattended run still ends.
        target->close();
    });
}

void HostLauncher::stop(int signalNumber)
{
    // Only the first signal counts; its number later makes the exit code.
    if (m_stopSignal != 0)
        return;
    m_stopSignal = signalNumber;
    QTextStream(stderr) << "kolma-station: signal " << signalNumber << " received, closing the station"
                        << Qt::endl;
    if (m_stationOpen)
        closeNextWindow(0);
}

// round counts the passes. A dialog that refuses to close is tried in rounds 0 to 99, after which
// closeAllWindows() takes over, so the chain of timers always ends.
void HostLauncher::closeNextWindow(int round)
{
    // The topmost dialog first, one per pass of the event loop, so that each nested dialog's own
    // loop returns before the one below it closes; the station's closing stores the reader's settings.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && round < 100) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(0, qApp, [this, round] { closeNextWindow(round + 1); });
        return;
    }
    QApplication::closeAllWindows();
    // A modeless station leaves run() waiting in QApplication::exec(), which quit() ends.
    if (!m_options.modal)
        QApplication::quit();
}

int HostLauncher::run()
{
    if (!m_library.load()) {
        reportError(QStringLiteral("não foi possível carregar %1: %2")
                        .arg(m_options.libraryPath, m_library.errorString()));
        return ExitNoLibrary;
    }
    // Everything is resolved before the first call, so an incomplete library is refused before it
    // connects.
    auto dbSync = reinterpret_cast<DBSyncXEFn>(m_library.resolve("DBSyncXE"));
    auto setEmpresa = reinterpret_cast<SetEmpresaFn>(m_library.resolve("SetEmpresa"));
    auto exStation = reinterpret_cast<ExStationFn>(m_library.resolve("Ex_F_ClassificacaoFinal"));
    auto libExit = reinterpret_cast<LibExitFn>(m_library.resolve("LibExit"));
    m_lastError = reinterpret_cast<LastErrorFn>(m_library.resolve("KolmaLastError"));
    if (!dbSync || !setEmpresa || !exStation || !libExit) {
        reportError(QStringLiteral("%1 não exporta as funções esperadas.").arg(m_options.libraryPath));
        return ExitNoLibrary;
    }

    int exitCode = ExitOk;
    const QByteArray settings = m_options.settingsText.toLocal8Bit();
    dbSync(0, 0, settings.constData());
    if (!call("DBSyncXE")) {
        exitCode = ExitStationError;
    } else {
        if (!m_options.company.isEmpty()) {
            setEmpresa(m_options.company.toDouble());
            if (!call("SetEmpresa"))
                exitCode = ExitStationError;
        }
        // A signal that came during the connection keeps the station from opening.
        QCoreApplication::sendPostedEvents();
        // Lets the signal pipe's notifier reach stop() before m_stopSignal is tested.
        QCoreApplication::processEvents();
        if (exitCode == ExitOk && m_stopSignal == 0) {
            scheduleScreenshot();
            m_stationOpen = true;
            // In modeless mode the event loop is started afterwards, unless a signal came
            // meanwhile: its quit() would have had no loop to end.
            exStation(0, m_options.modal ? 1 : 0);
            if (!call("Ex_F_ClassificacaoFinal"))
                exitCode = ExitStationError;
            else if (!m_options.modal && m_stopSignal == 0)
                QApplication::exec();
            m_stationOpen = false;
        }
    }
    // Also runs after a failed connection or company. Its own error is reported but leaves the
    // exit code alone.
    libExit();
    call("LibExit");
    // Comes after the last call(), because m_lastError points into the library.
    m_library.unload();
    // A failure outranks the signal: SIGTERM (15) gives 143 after an orderly run, but a station
    // error stays 1.
    if (m_stopSignal != 0 && exitCode == ExitOk)
        return ExitSignalBase + m_stopSignal;
    return exitCode;
}
