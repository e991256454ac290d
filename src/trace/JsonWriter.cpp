/*
 * Builds JSON by appending to one string in call order. Values and closing brackets set
 * m_needComma, while opening brackets and key() clear it, so separate() can place commas without
 * tracking the nesting. The caller must therefore pair each begin with its end and call key()
 * before each value of an object: key a, integer 1, key b and null between beginObject() and
 * endObject() give {"a":1,"b":null}.
 */
#include "trace/JsonWriter.h"

namespace {
bool keptAsIs(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'*' ||
           c == u'@' || c == u'.' || c == u'_' || c == u'-' || c == u'$' || c == u'!' || c == u'\'' ||
           c == u'(' || c == u')';
}

void appendHex4(QString& out, char16_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1String("\\u");
    out += QLatin1Char(digits[(c >> 12) & 0xF]);
    out += QLatin1Char(digits[(c >> 8) & 0xF]);
    out += QLatin1Char(digits[(c >> 4) & 0xF]);
    out += QLatin1Char(digits[c & 0xF]);
}
} // namespace

QString JsonWriter::quoted(QStringView value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    char16_t previous = 0;
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'/':
            // "</" is escaped so that the text never closes an HTML script block.
            out += previous == u'<' ? QLatin1String("\\/") : QLatin1String("/");
            break;
        default:
            if (keptAsIs(c))
                out += ch;
            else
                appendHex4(out, c);
            break;
        }
        previous = c;
    }
    out += QLatin1Char('"');
    return out;
}

void JsonWriter::separate()
{
    if (m_needComma)
        m_text += QLatin1Char(',');
}

void JsonWriter::beginObject()
{
    separate();
    m_text += QLatin1Char('{');
    m_needComma = false;
}

void JsonWriter::endObject()
{
    m_text += QLatin1Char('}');
    // The closed object is itself a value of its parent, so a following sibling needs a comma,
    // even after an empty {}.
    m_needComma = true;
}

void JsonWriter::beginArray()
{
    separate();
    m_text += QLatin1Char('[');
    m_needComma = false;
}

void JsonWriter::endArray()
{
    m_text += QLatin1Char(']');
    m_needComma = true;
}

void JsonWriter::key(QStringView name)
{
    separate();
    m_text += quoted(name);
    m_text += QLatin1Char(':');
    // Keeps a comma from landing between the colon and the value.
    m_needComma = false;
}

void JsonWriter::string(QStringView value)
{
    separate();
    m_text += quoted(value);
    m_needComma = true;
}

void JsonWriter::integer(qint64 value)
{
    separate();
    m_text += QString::number(value);
    m_needComma = true;
}

void JsonWriter::decimal(double value)
{
    separate();
    m_text += QLatin1Char('"');
    m_text += QString::number(value, 'f', 2);
    m_text += QLatin1Char('"');
    m_needComma = true;
}

void JsonWriter::boolean(bool value)
{
    separate();
    m_text += value ? QLatin1String("true") : QLatin1String("false");
    m_needComma = true;
}

void JsonWriter::null()
{
    separate();
    m_text += QLatin1String("null");
    m_needComma = true;
}

void JsonWriter::raw(QStringView json)
{
    separate();
    // Copied unescaped and unchecked, so json must be one complete value.
    m_text += json;
    m_needComma = true;
}
