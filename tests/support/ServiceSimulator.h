#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

// A fake service (tools' kolma-service-sim) as a process on 127.0.0.1: its port, its record of
// requests and its mode, all through files in a folder the caller owns. The folder holds the
// password file "senha"; the process is killed when this is destroyed.
class ServiceSimulator {
public:
    ServiceSimulator(const QString& program, const QString& folder, const QString& service,
                     const QString& user);
    ~ServiceSimulator();
    ServiceSimulator(const ServiceSimulator&) = delete;
    ServiceSimulator& operator=(const ServiceSimulator&) = delete;

    QString url() const;
    // Read by the simulator from its control file within 100 ms ("ok", "refuse", ...).
    void modo(const QString& linha);
    void limpar();
    // The requests to a resource (not the logins), in arrival order.
    QList<QJsonObject> pedidos(const QString& recurso) const;

    quint16 porta = 0;

private:
    QString m_base;
    QProcess m_processo;
};
