#pragma once

#include "platform/PacketSplitter.h"
#include "platform/SerialSettings.h"

#include <QObject>
#include <QString>

// The barcode reader's serial port: line settings, open/close, and complete packets (Latin-1,
// one character per byte) delivered as signals on the thread the port lives in (the UI thread).
// Opening always sets the packet stop text to CR first: the readers end every packet with it.
// Implementations: SerialReaderPort (a real device) and FakeReaderPort (tests feed it).
class ReaderPort : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        Unplugged, // the device went away or can no longer be read
        PortError, // any other failure of an open port
    };
    Q_ENUM(Failure)

    explicit ReaderPort(QObject* parent = nullptr);
    ~ReaderPort() override;

    const SerialSettings& settings() const { return m_settings; }
    // Takes effect at the next open.
    void setSettings(const SerialSettings& settings) { m_settings = settings; }

    const QString& startText() const { return m_splitter.startText(); }
    const QString& stopText() const { return m_splitter.stopText(); }
    void setStartText(const QString& text) { m_splitter.setStartText(text); }
    void setStopText(const QString& text) { m_splitter.setStopText(text); }

    // Opens the port named by settings().port with its settings and clears both buffers.
    // False with errorString() when it cannot be opened; true at once when already open.
    bool open();
    // Closes the port (nothing when closed); packet text held so far is dropped.
    void close();
    virtual bool isOpen() const = 0;
    // Clears the device's input and output buffers and the packet text held so far.
    void clearBuffers();
    QString errorString() const { return m_errorString; }

    // True when the port of that name can be opened for reading and writing by this process
    // alone; it is closed again at once.
    virtual bool portaSerialExiste(const QString& portName) const = 0;

Q_SIGNALS:
    void packetReceived(const QString& packet);
    // The port has already been closed when this arrives.
    void failed(ReaderPort::Failure failure, const QString& detail);
    void openChanged(bool open);

protected:
    virtual bool doOpen(QString& error) = 0;
    virtual void doClose() = 0;
    virtual void doClearBuffers() = 0;

    // Received bytes, in order: emits the packets they complete.
    void deliver(const QByteArray& bytes);
    // For a port that failed while open: closes it and reports the failure.
    void fail(Failure failure, const QString& detail);

private:
    SerialSettings m_settings;
    PacketSplitter m_splitter;
    QString m_errorString;
};
