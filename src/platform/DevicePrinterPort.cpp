#include "platform/DevicePrinterPort.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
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
        return qt_error_string(erro);
    }
}

QString semResposta(int ms)
{
    return QStringLiteral("a impressora não respondeu em %1").arg(PrinterPort::segundos(ms));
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

namespace {
// Microseconds one byte takes on a serial line at its output speed (start, 8 data and stop bits,
// with room for parity and a second stop bit); 0 when the descriptor is no serial line.
qint64 microsPorByte(int fd)
{
    termios t{};
    if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0)
        return 0;
    static const struct {
        speed_t codigo;
        qint64 baud;
    } velocidades[] = {{B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},
                       {B150, 150},       {B200, 200},       {B300, 300},       {B600, 600},
                       {B1200, 1200},     {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
                       {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                       {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    const speed_t codigo = ::cfgetospeed(&t);
    for (const auto& v : velocidades) {
        if (v.codigo == codigo)
            return (qint64(12) * 1000000 + v.baud - 1) / v.baud;
    }
    return qint64(12) * 1000000 / 9600;
}

// How long a serial line may take for bytes still to go: twice what its speed needs, plus the
// step's own limit for a printer that pauses the line while it prints.
qint64 prazoLinhaMs(qint64 bytes, qint64 micros, int limiteMs)
{
    return limiteMs + (2 * bytes * micros + 999) / 1000;
}
} // namespace

void DevicePrinterPort::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        throw PrinterPortError(Step::Write, QStringLiteral("porta fechada"));
    // A serial line takes bytes only as fast as it sends them: its write fails when the line stops
    // taking bytes for the write's time, or after the time its speed needs for them. Other devices
    // have the write's time for the whole write.
    const qint64 micros = microsPorByte(m_fd);
    const QDeadlineTimer total(micros > 0 ? prazoLinhaMs(bytes.size(), micros, m_timeouts.writeMs)
                                          : qint64(m_timeouts.writeMs));
    QDeadlineTimer parado(m_timeouts.writeMs);
    qsizetype enviados = 0;
    while (enviados < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + enviados, size_t(bytes.size() - enviados));
        if (n > 0) {
            enviados += n;
            if (micros > 0)
                parado.setRemainingTime(m_timeouts.writeMs);
            continue;
        }
        const int erro = n < 0 ? errno : EAGAIN;
        if (erro == EINTR)
            continue;
        if (erro != EAGAIN && erro != EWOULDBLOCK)
            throw PrinterPortError(Step::Write, descricaoErro(erro));
        const qint64 resta = std::min(total.remainingTime(), parado.remainingTime());
        if (resta <= 0)
            throw PrinterPortError(Step::Write, semResposta(m_timeouts.writeMs));
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, int(resta)) == 0 && (total.hasExpired() || parado.hasExpired()))
            throw PrinterPortError(Step::Write, semResposta(m_timeouts.writeMs));
    }
}

void DevicePrinterPort::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    bool parou = false;
    if (::isatty(fd)) {
        // A serial line's queue drains at the line's speed: wait while it drains, for at most the
        // time its speed needs for what is queued. Only a queue that stops draining for the close's
        // time is dropped (closing would otherwise wait for it in the kernel): the printer has
        // stopped taking bytes and the job fails.
        const qint64 micros = microsPorByte(fd);
        int pendente = 0;
        if (::ioctl(fd, TIOCOUTQ, &pendente) == 0 && pendente > 0) {
            const QDeadlineTimer total(prazoLinhaMs(pendente, micros, m_timeouts.closeMs));
            QDeadlineTimer parado(m_timeouts.closeMs);
            int antes = pendente;
            while (::ioctl(fd, TIOCOUTQ, &pendente) == 0 && pendente > 0) {
                if (pendente < antes) {
                    antes = pendente;
                    parado.setRemainingTime(m_timeouts.closeMs);
                }
                if (total.hasExpired() || parado.hasExpired()) {
                    ::tcflush(fd, TCOFLUSH);
                    parou = true;
                    break;
                }
                QThread::msleep(10);
            }
        }
    }
    const int resultado = ::close(fd);
    const int erro = errno;
    if (parou)
        throw PrinterPortError(Step::Close, semResposta(m_timeouts.closeMs));
    if (resultado != 0 && erro != EINTR)
        throw PrinterPortError(Step::Close, descricaoErro(erro));
}
