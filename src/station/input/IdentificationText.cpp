/*
 * Cuts scanned or typed text into badge, date and half, turns a typed badge into its lookup key,
 * and compares a label date with the slaughter day. The functions are static and share no state.
 * read() rejects nothing, so a damaged label shows up only when checkLabelDate() or lookupKey()
 * gets its parts.
 */
#include "station/input/IdentificationText.h"

#include "data/AppError.h"

IdentificationText::Format IdentificationText::format(const QString& metodoIdentificaAnimalAbate)
{
    return metodoIdentificaAnimalAbate == QStringLiteral("C") ? Format::BadgeOnly : Format::LabelBarcode;
}

QString IdentificationText::trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

IdentificationText::Fields IdentificationText::read(const QString& text, Format format,
                                                    const QDate& slaughterDate)
{
    const QString clean = trimmed(text);
    if (format == Format::BadgeOnly)
        return {clean, slaughterDate.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("AB")};
    // "012315032024A" gives "0123", "15/03/2024" and "A". left() and mid() stop at the end of a
    // short text, so "0123" alone gives the date "//".
    const QString half = clean.mid(12, 1);
    return {clean.left(4),
            clean.mid(4, 2) + QLatin1Char('/') + clean.mid(6, 2) + QLatin1Char('/') + clean.mid(8, 4),
            (half == QStringLiteral("A") || half == QStringLiteral("B")) ? half : QStringLiteral("AB")};
}

QString IdentificationText::typedEntry(const QString& fieldText)
{
    // "12315032024" becomes "012315032024", which puts the date where read() expects it.
    return fieldText.size() == 11 ? QLatin1Char('0') + fieldText : fieldText;
}

QString IdentificationText::lookupKey(const QString& badge, Format format)
{
    if (format == Format::BadgeOnly)
        return badge;
    // A sign and digits only: what a strict integer conversion accepts.
    const QString digits =
        (badge.startsWith(QLatin1Char('-')) || badge.startsWith(QLatin1Char('+'))) ? badge.mid(1) : badge;
    // Checked by hand because toLongLong() also accepts surrounding blanks. An empty badge or a
    // lone sign fails here, a number too big for 64 bits at the conversion.
    bool allDigits = !digits.isEmpty();
    for (const QChar c : digits)
        allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    const qlonglong number = allDigits ? badge.toLongLong(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("'") + badge + QStringLiteral("' não é um valor inteiro válido"));
    // Padding the absolute value keeps the sign out of the width: "-5" becomes "-0005".
    const QString written = QStringLiteral("%1").arg(qAbs(number), 4, 10, QLatin1Char('0'));
    return number < 0 ? QLatin1Char('-') + written : written;
}

QDate IdentificationText::labelDateValue(const QString& labelDate)
{
    return QDate::fromString(labelDate, QStringLiteral("dd/MM/yyyy"));
}

IdentificationText::DateCheck IdentificationText::checkLabelDate(const QString& labelDate,
                                                                 const QDate& slaughterDate)
{
    const QDate date = labelDateValue(labelDate);
    // Tested first because two invalid dates compare equal and would pass as Ok.
    if (!date.isValid())
        return DateCheck::Invalid;
    return date == slaughterDate ? DateCheck::Ok : DateCheck::OtherDay;
}
