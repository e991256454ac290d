#pragma once

#include <QChar>
#include <QString>

// Collects a command code typed by a keyboard-type reader (vCodigoBarraUSB), ahead of the
// focused control: an "x" or "X" starts a code when none is being collected; while one is,
// every character but Enter (CR) is added to it; Enter completes it.
class KeyboardCodeCollector {
public:
    enum class Result {
        NotConsumed, // the character goes on to the focused control
        Consumed,
        CodeReady, // Enter: takeCode() gives the code; the key is consumed
    };

    Result feed(QChar c);

    // A code is being collected (vCodigoBarraUSB begins with "X").
    bool collecting() const { return !m_code.isEmpty(); }
    const QString& code() const { return m_code; }

    // The collected code in upper case; the collector is empty afterwards.
    QString takeCode();
    void clear() { m_code.clear(); }

private:
    QString m_code;
};
