/*
 * Tests whether a Qt platform could open windows, by looking for its plugin file and trying what
 * that plugin would connect to or open. check() takes the entries of QT_QPA_PLATFORM in order, or
 * xcb alone, and passes each to entryProblem(), which looks up the plugin and then picks the X,
 * Wayland or device test. Between these functions an empty string means the test passed, and any
 * other text is a complete message built by semTela(). No state is kept here, so each call reads
 * the environment and the plugin folders anew.
 */
#include "platform/DisplayProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>

#include <cstring>
#include <fcntl.h>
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

// Where Qt looks for platform plugins, in its order.
QStringList pastasDePlataformas()
{
    QStringList pastas;
    const QString propria = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!propria.isEmpty())
        pastas << propria;
    // Each folder of this list holds plugins by kind, so "/a:/b" adds /a/platforms and
    // /b/platforms, while the variable above names the platforms folder itself.
    for (const QString& pasta :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        pastas << pasta + QStringLiteral("/platforms");
    pastas << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    // The program's folder comes from /proc/self/exe because
    // QCoreApplication::applicationDirPath() needs an application object, which is not made yet
    // when this runs. canonicalPath() follows the link and is empty when it cannot be resolved.
    const QString programa = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!programa.isEmpty())
        pastas << programa + QStringLiteral("/platforms");
    return pastas;
}

// Platform plugin files with their keys, from their metadata (the plugins are not loaded).
QList<std::pair<QString, QStringList>> pluginsDePlataforma()
{
    QList<std::pair<QString, QStringList>> plugins;
    for (const QString& pasta : pastasDePlataformas()) {
        const QDir dir(pasta);
        for (const QString& nome : dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
            const QString arquivo = dir.absoluteFilePath(nome);
            const QJsonObject dados = QPluginLoader(arquivo).metaData();
            // A library that is not a Qt plugin has empty metadata, so it fails this test too and
            // is skipped.
            if (!dados.value(QStringLiteral("IID"))
                     .toString()
                     .contains(QLatin1String("QPlatformIntegration")))
                continue;
            const QJsonArray lista =
                dados.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            QStringList chaves;
            for (const auto& chave : lista)
                chaves << chave.toString();
            plugins.append({arquivo, chaves});
        }
    }
    return plugins;
}

// A device the plugin must open for reading and writing.
bool abreDispositivo(const QString& caminho)
{
    // Permission counts as much as presence: a node that exists but that this user may not open
    // for writing fails here.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace

QString DisplayProbe::platformPlugin(const QString& platform)
{
    for (const auto& [arquivo, chaves] : pluginsDePlataforma()) {
        if (chaves.contains(platform, Qt::CaseInsensitive))
            return arquivo;
    }
    return {};
}

QString DisplayProbe::entryProblem(const QString& entry)
{
    // An entry is a name with options behind colons: "linuxfb:fb=/dev/fb1" gives "linuxfb" and
    // "fb=/dev/fb1". Even an empty entry yields one part, so constFirst() has an element to read.
    const QStringList partes = entry.split(QLatin1Char(':'));
    const QString platform = partes.constFirst().trimmed();
    if (platformPlugin(platform).isEmpty()) {
        QStringList instaladas;
        for (const auto& plugin : pluginsDePlataforma())
            instaladas << plugin.second;
        instaladas.removeDuplicates();
        QString detalhe = QStringLiteral("a plataforma \"%1\" do Qt não está instalada (instaladas: %2).")
                              .arg(platform, instaladas.isEmpty() ? QStringLiteral("nenhuma")
                                                                  : instaladas.join(QLatin1String(", ")));
        if (platform.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive))
            detalhe += QStringLiteral(" Instale o pacote qt6-wayland ou use QT_QPA_PLATFORM=xcb (XWayland).");
        return semTela(detalhe);
    }
    if (platform.compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0)
        return xProblem(qEnvironmentVariable("DISPLAY"));
    if (platform.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive))
        return waylandProblem(qEnvironmentVariable("WAYLAND_DISPLAY"),
                              qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (platform.compare(QLatin1String("eglfs"), Qt::CaseInsensitive) == 0) {
        const QString integracao = qEnvironmentVariable("QT_QPA_EGLFS_INTEGRATION");
        if (integracao.startsWith(QLatin1String("eglfs_x11")))
            return xProblem(qEnvironmentVariable("DISPLAY"));
        // An integration that is neither X11 nor KMS passes with no device test; an unset one goes
        // on to the graphics cards.
        if (!integracao.isEmpty() && !integracao.startsWith(QLatin1String("eglfs_kms")))
            return {};
        const QDir dri(QStringLiteral("/dev/dri"));
        // QDir::System is needed because device nodes are neither regular files nor folders and
        // would be left out of the listing. One card that opens is enough.
        for (const QString& placa : dri.entryList({QStringLiteral("card*")}, QDir::System, QDir::Name)) {
            if (abreDispositivo(dri.absoluteFilePath(placa)))
                return {};
        }
        return semTela(QStringLiteral("a plataforma eglfs não encontrou placa de vídeo que possa abrir "
                                      "(/dev/dri/card*)."));
    }
    if (platform.compare(QLatin1String("linuxfb"), Qt::CaseInsensitive) == 0) {
        QString dispositivo = QStringLiteral("/dev/fb0");
        // Options start at the second part and the last fb= wins; for "fb=/dev/fb1", mid(3) cuts
        // the prefix and leaves /dev/fb1.
        for (const QString& opcao : partes.mid(1)) {
            if (opcao.startsWith(QLatin1String("fb=")))
                dispositivo = opcao.mid(3);
        }
        if (abreDispositivo(dispositivo))
            return {};
        return semTela(QStringLiteral("a plataforma linuxfb não abriu o framebuffer %1.").arg(dispositivo));
    }
    return {};
}

QString DisplayProbe::xProblem(const QString& display)
{
    if (display.trimmed().isEmpty())
        return semTela(QStringLiteral("a variável DISPLAY não está definida."));
    const QByteArray name = display.toLocal8Bit();
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.constData(), &screen);
    // xcb_connect() returns a connection object even on failure, so the error is read from it
    // first and the object is then released in both cases.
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
    // Strictly less keeps a zero byte at the end of the zeroed array: with the 108 bytes Linux
    // gives sun_path, 107 is the longest path. A longer one is not tried and is reported as not
    // answering.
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
    // The platform is named even when its test fails, so here the problem text alone tells the
    // outcome.
    if (chosen.isEmpty())
        return {QStringLiteral("xcb"), entryProblem(QStringLiteral("xcb"))};
    // With "wayland;xcb" and only an X server answering, the wayland problem is collected first,
    // then xcb is returned with an empty problem and the collected text is dropped.
    QStringList problems;
    for (const QString& entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Named to Qt as it was checked: the entries before it would only be tried and fail.
        const QString problem = entryProblem(entry.trimmed());
        if (problem.isEmpty())
            return {entry.trimmed(), {}};
        problems << problem;
    }
    return {{}, problems.join(QLatin1Char('\r'))};
}
