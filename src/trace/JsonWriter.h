#pragma once

#include <QString>
#include <QStringView>

// Writes JSON text as the traceability service and the integration log receive it: no blanks,
// members in the order written, and strings escaped by the service's own rules (every character
// outside a small safe set as \uXXXX in upper-case hexadecimal).
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QStringView name);

    void string(QStringView value);
    void integer(qint64 value);
    // A non-integral number: a JSON string with exactly two decimals ("250.50").
    void decimal(double value);
    void boolean(bool value);
    void null();
    // Already written JSON (an array or object made elsewhere).
    void raw(QStringView json);

    const QString& text() const { return m_text; }

    static QString quoted(QStringView value);

private:
    void separate();

    QString m_text;
    bool m_needComma = false;
};
