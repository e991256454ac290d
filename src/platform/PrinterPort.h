#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A label printer's output: a device or file, a network printer (tcp://host:port) or the printing
// service. Every call returns or fails within its time limit, so the line never waits on a printer.
class PrinterPort {
public:
    // Where a port failed: finding what the name stands for, opening it, writing, closing.
    enum class Step { Bind, Open, Write, Close };

    struct Timeouts {
        int openMs = 3000;
        int writeMs = 5000;
        int closeMs = 3000;
    };

    virtual ~PrinterPort() = default;

    // Each throws PrinterPortError. close() also releases a port whose write failed.
    virtual void open() = 0;
    virtual void write(const QByteArray& bytes) = 0;
    virtual void close() = 0;
    // Gives up a job that failed before its end: what a queueing port holds never reaches the
    // printer; a device keeps what it already took. Never throws.
    virtual void discard() noexcept
    {
        try {
            close();
        } catch (...) {
        }
    }
    virtual bool isOpen() const = 0;

    // A time limit as the operator reads it: whole seconds, tenths only when there are some
    // (truncated): 3000 -> "3 s", 500 -> "0,5 s".
    static QString segundos(int ms)
    {
        const int decimos = (ms % 1000) / 100;
        return decimos == 0 ? QStringLiteral("%1 s").arg(ms / 1000)
                            : QStringLiteral("%1,%2 s").arg(ms / 1000).arg(decimos);
    }
};

class PrinterPortError : public std::exception {
public:
    PrinterPortError(PrinterPort::Step step, QString detail, bool estadoImpressora = false)
        : m_step(step), m_detail(std::move(detail)), m_utf8(m_detail.toUtf8()),
          m_estadoImpressora(estadoImpressora)
    {
    }
    // A failure whose reason the operator must read with the step's message (a name that is no
    // port, a job the printing service has not confirmed).
    static PrinterPortError comMotivo(PrinterPort::Step step, QString detail)
    {
        PrinterPortError erro(step, std::move(detail));
        erro.m_mostrarMotivo = true;
        return erro;
    }
    PrinterPort::Step step() const noexcept { return m_step; }
    bool mostrarMotivo() const noexcept { return m_mostrarMotivo; }
    // The printer itself refused the label (paper out, ribbon out, head open, paused, no status
    // answer): the operator needs the reason, not only the step.
    bool estadoImpressora() const noexcept { return m_estadoImpressora; }
    // Why, in Portuguese, for the operator.
    const QString& detail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    PrinterPort::Step m_step;
    QString m_detail;
    QByteArray m_utf8;
    bool m_estadoImpressora = false;
    bool m_mostrarMotivo = false;
};
