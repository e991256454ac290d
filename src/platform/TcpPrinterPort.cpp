/*
 * Sends label jobs to a network printer over a blocking QTcpSocket that needs no event loop.
 * open() connects and, when asked to, queries the printer's status on the same connection before
 * any label data; write() waits until the socket's buffer is empty, and close() ends the
 * connection in order. Each wait is bounded by a value of m_timeouts, and failures leave as
 * PrinterPortError with the step that failed. m_socket is null before open(), after a failed
 * open() and after close().
 */
#include "platform/TcpPrinterPort.h"

#include "platform/EstadoImpressoraZpl.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace {
QString semResposta(int ms)
{
    return QStringLiteral("a impressora não respondeu em %1").arg(PrinterPort::segundos(ms));
}
} // namespace

TcpPrinterPort::TcpPrinterPort(QString host, quint16 port, PrinterPort::Timeouts timeouts,
                               bool consultarEstado)
    : m_host(std::move(host)), m_port(port), m_timeouts(timeouts), m_consultarEstado(consultarEstado)
{
}

TcpPrinterPort::~TcpPrinterPort()
{
    // abort() drops the connection without waiting for the printer, so destroying the port does
    // not block.
    if (m_socket)
        m_socket->abort();
}

bool TcpPrinterPort::isOpen() const
{
    // A connection the printer has closed also counts as not open, although m_socket still exists;
    // open() then replaces the socket with a new one.
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TcpPrinterPort::open()
{
    if (isOpen())
        return;
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(m_host, m_port, QIODevice::ReadWrite);
    if (!m_socket->waitForConnected(m_timeouts.openMs)) {
        const QString motivo = m_socket->error() == QAbstractSocket::SocketTimeoutError
                                   ? semResposta(m_timeouts.openMs)
                                   : m_socket->errorString();
        // The socket is released before the throw, so a failed open leaves the port as it was
        // before the first one and it can be tried again. The reason is read first, because it
        // comes from this socket.
        m_socket->abort();
        m_socket.reset();
        throw PrinterPortError(Step::Open, motivo);
    }
    if (m_consultarEstado) {
        try {
            verificarEstado();
        } catch (const PrinterPortError&) {
            // A printer that refuses the job must not keep the connection: many accept only one at
            // a time. The error goes on to the caller unchanged.
            m_socket->abort();
            m_socket.reset();
            throw;
        }
    }
}

void TcpPrinterPort::verificarEstado()
{
    // One deadline, started after the connection is made, covers sending the query and collecting
    // the whole answer. With openMs at 3000, an answer that begins after 2000 ms has 1000 ms left
    // to be completed.
    const QDeadlineTimer prazo(m_timeouts.openMs);
    const auto semEstado = [this] {
        return PrinterPortError(
            Step::Open,
            QStringLiteral("A impressora não informou seu estado em %1.").arg(segundos(m_timeouts.openMs)),
            true);
    };
    m_socket->write(EstadoImpressoraZpl::consulta());
    while (m_socket->bytesToWrite() > 0) {
        if (prazo.hasExpired() || !m_socket->waitForBytesWritten(int(prazo.remainingTime())))
            throw semEstado();
    }
    QByteArray resposta;
    while (!EstadoImpressoraZpl::completa(resposta)) {
        if (prazo.hasExpired() || !m_socket->waitForReadyRead(int(prazo.remainingTime())))
            throw semEstado();
        resposta += m_socket->readAll();
        // Limits what is collected from a device that keeps sending without completing an answer;
        // what has come so far is then judged below.
        if (resposta.size() > 4096)
            break;
    }
    const std::optional<QString> problema = EstadoImpressoraZpl::problema(resposta);
    // Three outcomes: no value means the answer could not be understood, an empty text means the
    // printer can print, and any other text is the reason shown to the operator.
    if (!problema)
        throw PrinterPortError(Step::Open,
                               QStringLiteral("A impressora deu uma resposta de estado inválida."), true);
    if (!problema->isEmpty())
        throw PrinterPortError(Step::Open, *problema, true);
}

void TcpPrinterPort::write(const QByteArray& bytes)
{
    if (!isOpen())
        throw PrinterPortError(Step::Write, QStringLiteral("porta fechada"));
    if (m_socket->write(bytes) != bytes.size())
        throw PrinterPortError(Step::Write, m_socket->errorString());
    // waitForBytesWritten() may return after only part of the data, so the loop goes on with the
    // time that remains. An empty buffer means the bytes were handed to the operating system, not
    // that the label is printed.
    const QDeadlineTimer prazo(m_timeouts.writeMs);
    while (m_socket->bytesToWrite() > 0) {
        if (prazo.hasExpired() || !m_socket->waitForBytesWritten(int(prazo.remainingTime()))) {
            const QString motivo =
                m_socket->error() == QAbstractSocket::SocketTimeoutError || prazo.hasExpired()
                    ? semResposta(m_timeouts.writeMs)
                    : m_socket->errorString();
            throw PrinterPortError(Step::Write, motivo);
        }
    }
}

void TcpPrinterPort::close()
{
    if (!m_socket)
        return;
    // Moving the socket out first leaves the port closed whichever way this method ends, the throw
    // included, and the local owner deletes the socket.
    const std::unique_ptr<QTcpSocket> socket = std::move(m_socket);
    if (socket->state() == QAbstractSocket::UnconnectedState)
        return;
    // What is still queued after a failed write is dropped: the job has failed already.
    if (socket->bytesToWrite() > 0) {
        socket->abort();
        return;
    }
    socket->disconnectFromHost();
    // The connection may already be down when disconnectFromHost() returns, and waiting in that
    // state would report a failure.
    if (socket->state() != QAbstractSocket::UnconnectedState &&
        !socket->waitForDisconnected(m_timeouts.closeMs)) {
        socket->abort();
        throw PrinterPortError(Step::Close, semResposta(m_timeouts.closeMs));
    }
}
