#pragma once

#include "platform/PrinterPort.h"

// The workstation's default printer of the printing service (CUPS), as a raw job: what is written
// between open and close is one job, handed to CUPS's own client `lp` when the port closes; a job
// discarded after a failure never reaches it. The hand-over waits at most the close time for lp
// to accept the job ("request id is", or its end without error); a queue that refuses it fails
// the close. An lp that has not answered in time is never killed, as it may still queue the job:
// the close fails saying so, and lp is left to end on its own (at most a minute).
class CupsPrinterPort : public PrinterPort {
public:
    // destino: a CUPS queue, or empty for the default destination.
    CupsPrinterPort(QString destino, PrinterPort::Timeouts timeouts);

    void open() override;
    void write(const QByteArray& bytes) override;
    void close() override;
    void discard() noexcept override;
    bool isOpen() const override { return m_aberta; }

    // The client program (tests and installations without `lp` on PATH may name another).
    static QString programa();

private:
    QString m_destino;
    PrinterPort::Timeouts m_timeouts;
    QByteArray m_trabalho;
    bool m_aberta = false;
};
