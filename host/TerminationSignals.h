#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal on the event loop: the handler only writes the signal's number
// to a pipe, which a socket notifier reads. A second signal while the first is being handled
// ends the process at once, as the default action would.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Delivers a signal that arrived while no event loop was running (during a blocking call).
    void deliverPending();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};
