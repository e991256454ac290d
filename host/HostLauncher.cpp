#include "HostLauncher.h"

#include <QApplication>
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
} // namespace

HostLauncher::HostLauncher(Options options) : m_options(std::move(options)), m_library(m_options.libraryPath)
{
}

void HostLauncher::reportError(const QString& message) const
{
    QTextStream(stderr) << "kolma-station: " << message << Qt::endl;
    if (!m_options.headless)
        QMessageBox::critical(nullptr, QStringLiteral("Classificação Final"), message);
}

bool HostLauncher::call(const char* what)
{
    const QString error = m_lastError ? QString::fromUtf8(m_lastError()) : QString();
    if (error.isEmpty())
        return true;
    reportError(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), error));
    return false;
}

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
        target->close();
    });
}

int HostLauncher::run()
{
    if (!m_library.load()) {
        reportError(QStringLiteral("não foi possível carregar %1: %2")
                        .arg(m_options.libraryPath, m_library.errorString()));
        return 2;
    }
    auto dbSync = reinterpret_cast<DBSyncXEFn>(m_library.resolve("DBSyncXE"));
    auto setEmpresa = reinterpret_cast<SetEmpresaFn>(m_library.resolve("SetEmpresa"));
    auto exStation = reinterpret_cast<ExStationFn>(m_library.resolve("Ex_F_ClassificacaoFinal"));
    auto libExit = reinterpret_cast<LibExitFn>(m_library.resolve("LibExit"));
    m_lastError = reinterpret_cast<LastErrorFn>(m_library.resolve("KolmaLastError"));
    if (!dbSync || !setEmpresa || !exStation || !libExit) {
        reportError(QStringLiteral("%1 não exporta as funções esperadas.").arg(m_options.libraryPath));
        return 2;
    }

    int exitCode = 0;
    const QByteArray settings = m_options.settingsText.toLocal8Bit();
    dbSync(0, 0, settings.constData());
    if (!call("DBSyncXE")) {
        exitCode = 1;
    } else {
        if (!m_options.company.isEmpty()) {
            setEmpresa(m_options.company.toDouble());
            if (!call("SetEmpresa"))
                exitCode = 1;
        }
        if (exitCode == 0) {
            scheduleScreenshot();
            exStation(0, m_options.modal ? 1 : 0);
            if (!call("Ex_F_ClassificacaoFinal"))
                exitCode = 1;
            else if (!m_options.modal)
                QApplication::exec();
        }
    }
    libExit();
    call("LibExit");
    m_library.unload();
    return exitCode;
}
