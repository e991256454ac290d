#include "module/StationModule.h"

#include "data/AppError.h"
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Rotinas7.h"
#include "data/ServerClockCheck.h"
#include "data/SettingsText.h"
#include "forms/TF_PesquisaGlobal7.h"
#include "forms/TF_PesquisaGlobal7Report.h"
#include "platform/Clock.h"
#include "platform/DisplayProbe.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "trace/EnvioEmSegundoPlano.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <new>

QPointer<TF_ClassificacaoFinal> F_ClassificacaoFinal;

namespace {
// The module's own application object keeps these for its lifetime (and may rearrange them).
int applicationArgc = 1;
char applicationName[] = "ClassificacaoFinal";
char platformOption[] = "-platform";
QByteArray platformName;
char* applicationArgv[4] = {};
// Past the stop's own wait, the longest a sender's database statement may still take.
constexpr int kEsperaEnvioAoSair = 15000;
} // namespace

StationModule& StationModule::instance()
{
    // Never destroyed: a host that ends without LibExit would otherwise have the module's
    // application object and windows torn down among the exit handlers, after Qt's own state.
    // Kept in the library's own storage, not on the heap: a host that unloads the library after
    // LibExit keeps nothing of it.
    alignas(StationModule) static unsigned char storage[sizeof(StationModule)];
    static StationModule* const module = new (storage) StationModule();
    return *module;
}

void StationModule::ensureLoaded()
{
    if (m_loaded)
        return;
    // A host without its own Qt application gets the module's, once a display answers: without
    // one Qt would end the host's process. The call fails instead and may be made again.
    if (!QApplication::instance()) {
        const DisplayProbe::Result display = DisplayProbe::check();
        if (!display.problem.isEmpty())
            throw AppError(display.problem);
        platformName = display.platform.toLocal8Bit();
        applicationArgc = 0;
        applicationArgv[applicationArgc++] = applicationName;
        if (!platformName.isEmpty()) {
            applicationArgv[applicationArgc++] = platformOption;
            applicationArgv[applicationArgc++] = platformName.data();
        }
        applicationArgv[applicationArgc] = nullptr;
        m_ownApplication = std::make_unique<QApplication>(applicationArgc, applicationArgv);
    }
    Global_Library = new TGlobal_Library();
    F_PesquisaGlobal7 = new TF_PesquisaGlobal7();
    F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report();
    // Dates without an explicit format are dd/mm/yyyy throughout the module.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_loaded = true;
}

void StationModule::DBSyncXE(const char* settings)
{
    ensureLoaded();
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<QWidget>();
        m_mainWindow->setObjectName(QStringLiteral("ClassificacaoFinalApplication"));
    }
    const SettingsText text = SettingsText::fromLocal8Bit(settings);
    Connection& connection = Global_Library->DBXConnection;
    connection.setDatabase(text.value(QStringLiteral("SERVER NAME")));
    connection.setUserName(text.value(QStringLiteral("USER NAME")));
    connection.setPassword(text.value(QStringLiteral("PASSWORD")));
    connection.setParam(QStringLiteral("DEFAULT COMPANY"), text.value(QStringLiteral("DEFAULT COMPANY")));
    connection.open();
}

void StationModule::SetEmpresa(double empresa)
{
    ensureLoaded();
    Global_Library->DBXConnection.ensureUsable();
    Global_Library->SetEmpresa(empresa);
}

void StationModule::Ex_F_ClassificacaoFinal(bool modal)
{
    ensureLoaded();
    if (!modal) {
        F_ClassificacaoFinal = new TF_ClassificacaoFinal(m_mainWindow.get());
        F_ClassificacaoFinal->setWindowFlag(Qt::Window);
        F_ClassificacaoFinal->show();
        return;
    }
    std::unique_ptr<TF_ClassificacaoFinal> station = std::make_unique<TF_ClassificacaoFinal>();
    F_ClassificacaoFinal = station.get();
    const QDateTime before = Clock::current().now();
    const QDateTime server = DataHoraServidor(Global_Library->DBXConnection);
    const QDateTime after = Clock::current().now();
    if (!ServerClockCheck::withinTolerance(server, before, after)) {
        QMessageBox::warning(nullptr, QStringLiteral("Atenção"), ServerClockCheck::message(),
                             QMessageBox::Ok);
        return;
    }
    station->exec();
}

void StationModule::LibExit()
{
    if (!m_loaded)
        return;
    m_mainWindow.reset(); // destroys the modeless stations with it
    // A host may unload the library once this returns: no sender may still run its code.
    EnvioEmSegundoPlano::aguardarEncerramento(kEsperaEnvioAoSair);
    TF_PesquisaGlobal7* pesquisa = F_PesquisaGlobal7;
    F_PesquisaGlobal7 = nullptr;
    delete pesquisa;
    TF_PesquisaGlobal7Report* pesquisaReport = F_PesquisaGlobal7Report;
    F_PesquisaGlobal7Report = nullptr;
    delete pesquisaReport;
    TGlobal_Library* library = Global_Library;
    Global_Library = nullptr;
    delete library;
    m_ownApplication.reset();
    m_loaded = false;
}
