#include "platform/DisplayProbe.h"

#include <QFile>
#include <QStringList>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {
QString semTela(const QString& detalhe)
{
    return QStringLiteral("Não há tela disponível para a estação: %1 Verifique DISPLAY ou QT_QPA_PLATFORM.")
        .arg(detalhe);
}
} // namespace

QString DisplayProbe::xProblem(const QString& display)
{
    if (display.trimmed().isEmpty())
        return semTela(QStringLiteral("a variável DISPLAY não está definida."));
    const QByteArray name = display.toLocal8Bit();
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.constData(), &screen);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (error) {
    case 0:
        return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
        return semTela(QStringLiteral("DISPLAY \"%1\" não é um nome de tela válido.").arg(display));
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return semTela(
            QStringLiteral("o servidor gráfico de DISPLAY \"%1\" não tem essa tela.").arg(display));
    default:
        return semTela(
            QStringLiteral("o servidor gráfico de DISPLAY \"%1\" não respondeu ou recusou a conexão.")
                .arg(display));
    }
}

QString DisplayProbe::waylandProblem(const QString& display, const QString& runtimeDir)
{
    const QString name = display.trimmed().isEmpty() ? QStringLiteral("wayland-0") : display.trimmed();
    QString path = name;
    if (!name.startsWith(QLatin1Char('/'))) {
        if (runtimeDir.isEmpty())
            return semTela(QStringLiteral("XDG_RUNTIME_DIR não está definida (Wayland)."));
        path = runtimeDir + QLatin1Char('/') + name;
    }
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool answered = false;
    if (size_t(file.size()) < sizeof(address.sun_path)) {
        std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
            ::close(fd);
        }
    }
    if (answered)
        return {};
    return semTela(QStringLiteral("o compositor Wayland \"%1\" não respondeu.").arg(name));
}

DisplayProbe::Result DisplayProbe::check()
{
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed();
    if (chosen.isEmpty())
        return {QStringLiteral("xcb"), xProblem(qEnvironmentVariable("DISPLAY"))};
    QStringList problems;
    for (const QString& entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString platform = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        QString problem;
        if (platform == QLatin1String("xcb"))
            problem = xProblem(qEnvironmentVariable("DISPLAY"));
        else if (platform.startsWith(QLatin1String("wayland")))
            problem = waylandProblem(qEnvironmentVariable("WAYLAND_DISPLAY"),
                                     qEnvironmentVariable("XDG_RUNTIME_DIR"));
        if (problem.isEmpty())
            return {};
        problems << problem;
    }
    return {{}, problems.join(QLatin1Char('\r'))};
}
