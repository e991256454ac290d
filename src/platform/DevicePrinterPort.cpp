#include "platform/DevicePrinterPort.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
QString descricaoErro(int erro)
{
    switch (erro) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("dispositivo inexistente ou desligado");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão de acesso");
    case EBUSY:
        return QStringLiteral("dispositivo em uso");
    case EISDIR:
        return QStringLiteral("o caminho é uma pasta");
    case ENOSPC:
        return QStringLiteral("sem espaço");
    case EIO:
        return QStringLiteral("falha de entrada/saída do dispositivo");
    case EPIPE:
        return QStringLiteral("o dispositivo fechou a ligação");
    default:
        return QString::fromLocal8Bit(std::strerror(erro));
    }
}

QString semResposta(int ms)
{
    return QStringLiteral("a impressora não respondeu em %1 ms").arg(ms);
}
} // namespace

DevicePrinterPort::DevicePrinterPort(QString path, PrinterPort::Timeouts timeouts)
    : m_path(std::move(path)), m_timeouts(timeouts)
{
}

DevicePrinterPort::~DevicePrinterPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void DevicePrinterPort::open()
{
    if (m_fd >= 0)
        return;
    const QByteArray caminho = QFile::encodeName(m_path);
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Creating a missing /dev entry would swallow the labels of an unplugged printer.
    if (!m_path.startsWith(QStringLiteral("/dev/")))
        flags |= O_CREAT | O_APPEND;
    const QDeadlineTimer prazo(m_timeouts.openMs);
    for (;;) {
        m_fd = ::open(caminho.constData(), flags, 0644);
        if (m_fd >= 0)
            return;
        const int erro = errno;
        // A FIFO without its reader yet: give the reader the open's time to come.
        if (erro == ENXIO && !prazo.hasExpired()) {
            QThread::msleep(20);
            continue;
        }
        if (erro == EINTR)
            continue;
        throw PrinterPortError(Step::Open, descricaoErro(erro));
    }
}

void DevicePrinterPort::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        throw PrinterPortError(Step::Write, QStringLiteral("porta fechada"));
    const QDeadlineTimer prazo(m_timeouts.writeMs);
    qsizetype enviados = 0;
    while (enviados < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + enviados, size_t(bytes.size() - enviados));
        if (n > 0) {
            enviados += n;
            continue;
        }
        const int erro = n < 0 ? errno : EAGAIN;
        if (erro == EINTR)
            continue;
        if (erro != EAGAIN && erro != EWOULDBLOCK)
            throw PrinterPortError(Step::Write, descricaoErro(erro));
        const qint64 resta = prazo.remainingTime();
        if (resta <= 0)
            throw PrinterPortError(Step::Write, semResposta(m_timeouts.writeMs));
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, int(resta)) == 0)
            throw PrinterPortError(Step::Write, semResposta(m_timeouts.writeMs));
    }
}

void DevicePrinterPort::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    bool esgotado = false;
    if (::isatty(fd)) {
        // A serial line closes only after its output drained, which a stopped printer never lets
        // happen: wait the close's time, then drop what is left.
        const QDeadlineTimer prazo(m_timeouts.closeMs);
        int pendente = 0;
        while (::ioctl(fd, TIOCOUTQ, &pendente) == 0 && pendente > 0) {
            if (prazo.hasExpired()) {
                ::tcflush(fd, TCOFLUSH);
                esgotado = true;
                break;
            }
            QThread::msleep(10);
        }
    }
    const int resultado = ::close(fd);
    const int erro = errno;
    if (esgotado)
        throw PrinterPortError(Step::Close, semResposta(m_timeouts.closeMs));
    if (resultado != 0 && erro != EINTR)
        throw PrinterPortError(Step::Close, descricaoErro(erro));
}
