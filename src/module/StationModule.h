#pragma once

#include <QList>
#include <QPointer>
#include <memory>

class QApplication;
class QWidget;
class TF_ClassificacaoFinal;

// The library's lifecycle: the objects made at load, the connection settings from the host,
// the station screens, and their release by LibExit.
class StationModule {
public:
    static StationModule& instance();

    void DBSyncXE(const char* settings);
    void SetEmpresa(double empresa);
    void Ex_F_ClassificacaoFinal(bool modal);
    void LibExit();

private:
    StationModule() = default;
    void ensureLoaded();

    bool m_loaded = false;
    std::unique_ptr<QApplication> m_ownApplication;
    std::unique_ptr<QWidget> m_mainWindow; // owns the modeless stations
};

// The most recently created station, or null.
extern QPointer<TF_ClassificacaoFinal> F_ClassificacaoFinal;
