#pragma once

#include "platform/ReaderPort.h"

#include <QStringList>

// A reader port for tests: bytes given to feed() arrive as if the reader had sent them.
class FakeReaderPort : public ReaderPort {
    Q_OBJECT
public:
    explicit FakeReaderPort(QObject* parent = nullptr);
    ~FakeReaderPort() override;

    bool isOpen() const override { return m_open; }
    // True unless the name was made unavailable.
    bool portaSerialExiste(const QString& portName) const override;

    void setUnavailablePorts(const QStringList& names) { m_unavailable = names; }
    // The next opens fail with this error text (empty: they succeed).
    void setOpenError(const QString& error) { m_openError = error; }

    // Ignored while the port is closed, as a closed device drops what arrives.
    void feed(const QByteArray& bytes);
    // The reader goes away: the port closes and reports Failure::Unplugged.
    void unplug();

    // How many times the buffers were cleared and the port opened, and the settings it was
    // opened with last.
    int clearCount() const { return m_clearCount; }
    int openCount() const { return m_openCount; }
    const SerialSettings& openedWith() const { return m_openedWith; }

protected:
    bool doOpen(QString& error) override;
    void doClose() override { m_open = false; }
    void doClearBuffers() override { ++m_clearCount; }

private:
    bool m_open = false;
    QStringList m_unavailable;
    QString m_openError;
    int m_clearCount = 0;
    int m_openCount = 0;
    SerialSettings m_openedWith;
};
