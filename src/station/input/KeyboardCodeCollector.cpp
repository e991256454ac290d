/*
 * Gathers a keyboard reader's characters into one code; CodeReady leaves it stored, so takeCode()
 * or clear() must run before further characters are fed.
 */
#include "station/input/KeyboardCodeCollector.h"

KeyboardCodeCollector::Result KeyboardCodeCollector::feed(QChar c)
{
    if (!collecting()) {
        if (c != QLatin1Char('x') && c != QLatin1Char('X'))
            return Result::NotConsumed;
        m_code = c;
        return Result::Consumed;
    }
    if (c == QLatin1Char('\r'))
        return Result::CodeReady;
    m_code += c;
    return Result::Consumed;
}

QString KeyboardCodeCollector::takeCode()
{
    QString code = m_code.toUpper();
    m_code.clear();
    return code;
}
