/*
 * Runs a fake service as a child process and exchanges data with it through files that share the
 * prefix m_base, the folder plus the service name. The constructor returns once the port file
 * exists, so url() can be used right after it. A test then sets the mode with modo(), and
 * pedidos() reads the requests recorded since limpar() last removed the record.
 */
#include "support/ServiceSimulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

ServiceSimulator::ServiceSimulator(const QString& program, const QString& folder, const QString& service,
                                   const QString& user)
    : m_base(folder + QLatin1Char('/') + service)
{
    m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // For service "x" the files are x.porta, x.registro and x.modo, so simulators of different
    // services can share one folder and its password file.
    m_processo.start(program, {QStringLiteral("--service"), service, QStringLiteral("--user"), user,
                               QStringLiteral("--password-file"), folder + QStringLiteral("/senha"),
                               QStringLiteral("--cnpj"), QStringLiteral("12345678000195"),
                               QStringLiteral("--port-file"), m_base + QStringLiteral(".porta"),
                               QStringLiteral("--record"), m_base + QStringLiteral(".registro"),
                               QStringLiteral("--control"), m_base + QStringLiteral(".modo"),
                               QStringLiteral("--grading-id"), QStringLiteral("3")});
    if (!m_processo.waitForStarted(5000) ||
        !QTest::qWaitFor([this] { return QFile::exists(m_base + QStringLiteral(".porta")); }, 5000))
        qFatal("the service simulator did not start");
    QFile f(m_base + QStringLiteral(".porta"));
    f.open(QIODevice::ReadOnly);
    porta = f.readAll().trimmed().toUInt();
}

ServiceSimulator::~ServiceSimulator()
{
    m_processo.kill();
    m_processo.waitForFinished(3000);
}

QString ServiceSimulator::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(porta);
}

void ServiceSimulator::modo(const QString& linha)
{
    QFile f(m_base + QStringLiteral(".modo"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(linha.toUtf8() + '\n');
    f.close();
    QTest::qWait(300);
}

void ServiceSimulator::limpar()
{
    QFile::remove(m_base + QStringLiteral(".registro"));
}

QList<QJsonObject> ServiceSimulator::pedidos(const QString& recurso) const
{
    QList<QJsonObject> lista;
    QFile f(m_base + QStringLiteral(".registro"));
    if (f.open(QIODevice::ReadOnly)) {
        // An empty line, such as the piece after the last newline, parses to an empty object whose
        // path is empty, so it matches no non-empty resource name.
        for (const QByteArray& linha : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(linha).object();
            if (o.value(QStringLiteral("path")).toString().endsWith(recurso))
                lista << o;
        }
    }
    return lista;
}
