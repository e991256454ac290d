#pragma once

#include <QDate>
#include <QString>

// The text that identifies a carcass half. METODO_IDENTIFICA_ANIMAL_ABATE "C": the badge alone;
// anything else: a label barcode, positions counted on the text without surrounding blanks:
// 1-4 badge, 5-6 day, 7-8 month, 9-12 year of the slaughter date, 13 the half ("A" or "B";
// anything else, or nothing, is both halves "AB").
class IdentificationText {
public:
    enum class Format { LabelBarcode, BadgeOnly };

    struct Fields {
        QString badge;
        // day/month/year as cut from the label (or the slaughter date in badge-only format);
        // may not be a date at all.
        QString labelDate;
        QString banda;
    };

    static Format format(const QString& metodoIdentificaAnimalAbate);

    // Surrounding blanks and control characters removed.
    static QString trimmed(const QString& text);

    // Badge, label date and half of a text in the given format.
    static Fields read(const QString& text, Format format, const QDate& slaughterDate);

    // A typed entry of exactly 11 characters is a three-digit badge: "0" goes in front.
    static QString typedEntry(const QString& fieldText);

    // The key a typed badge is looked up with: in label format the badge as a number written
    // with at least four digits ("123" -> "0123"); throws AppError when it is not a number.
    // In badge-only format the badge as it is.
    static QString lookupKey(const QString& badge, Format format);

    enum class DateCheck {
        Ok,
        Invalid,  // "Data inválida"
        OtherDay, // the label was printed for another slaughter day
    };
    static DateCheck checkLabelDate(const QString& labelDate, const QDate& slaughterDate);
    static QDate labelDateValue(const QString& labelDate);
};
