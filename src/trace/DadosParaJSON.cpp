/*
 * Turns dataset rows into JSON text, driven by a mapping that names a column, a key and a type for
 * each entry. escreverRegistro writes one row and is shared by the single-object and the array
 * form; the helpers above it convert a column's value to the mapped type or throw an error naming
 * the column. Nulls and missing columns get a default by type instead of an error. An array built
 * by DataSetParaJSONArray can be passed to RegistroParaJSON as the invoice list, which embeds its
 * text unchanged.
 */
#include "trace/DadosParaJSON.h"

#include "data/AppError.h"
#include "data/CachedDataSet.h"
#include "trace/JsonWriter.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace {
int colunaDo(const CachedDataSet& dataSet, const QString& nome)
{
    // A blank name means the mapping has no column for this key; the caller then writes the type's
    // default.
    if (nome.trimmed().isEmpty())
        return -1;
    return dataSet.fieldIndex(nome);
}

[[noreturn]] void valorInvalido(const TDeDadosParaJSON& item, const QVariant& value, const char* tipo)
{
    throw AppError(QStringLiteral("'%1' não é um valor %2 válido (coluna %3).")
                       .arg(value.toString(), QLatin1String(tipo), item.NomeColunaDataSet.toUpper()));
}

// Text is tried day first and then as ISO, so "03/04/2024" is 3 April, and "2024-04-03T10:15:00"
// is accepted too. A date without a time becomes the start of that day.
QDateTime dataHoraDe(const TDeDadosParaJSON& item, const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QDateTime:
        return value.toDateTime();
    default: {
        const QString text = value.toString().trimmed();
        for (const QString& formato : {QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy")}) {
            QDateTime dt = QDateTime::fromString(text, formato);
            if (dt.isValid())
                return dt;
        }
        QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!iso.isValid())
            iso = QDate::fromString(text, Qt::ISODate).startOfDay();
        if (!iso.isValid())
            valorInvalido(item, value, "de data");
        return iso;
    }
    }
}

// Floating values are rounded, so 2.6 becomes 3, but the text "2.6" is not a whole number and
// throws. Decimal columns delivered as text therefore need a whole value here.
qint64 inteiroDe(const TDeDadosParaJSON& item, const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return qRound64(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default: {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            valorInvalido(item, value, "inteiro");
        return n;
    }
    }
}

double numeroDe(const TDeDadosParaJSON& item, const QVariant& value)
{
    bool ok = false;
    const double d = value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                 : value.toDouble(&ok);
    // Infinity and NaN convert without an error but have no form in JSON, so they are refused like
    // text that is not a number.
    if (!ok || !std::isfinite(d))
        valorInvalido(item, value, "numérico");
    return d;
}
} // namespace

QString DadosParaJSON::textoColuna(const QVariant& value)
{
    // A null becomes empty text, which is also how the date cases of escreverRegistro recognise
    // it.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Gives the fewest digits that keep the value, with a point and no exponent or grouping,
        // whatever the system's locale: 1500.5 stays "1500.5" and 3.0 becomes "3".
        return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date and time at midnight reads as its date alone.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        // This spelling is for text keys; a key mapped as tpBoolean gets a JSON boolean instead.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

// Keys come out in the order of the mapping, not of the columns. Each key must be followed by
// exactly one value, so every type handled below writes something even for a null.
void DadosParaJSON::escreverRegistro(JsonWriter& writer, const CachedDataSet& dataSet,
                                     const TMapeamento& mapeamento)
{
    writer.beginObject();
    for (const TDeDadosParaJSON& item : mapeamento) {
        // Skipped before the key is written: such an entry leaves no trace in the object, and no
        // key is left without a value.
        if (item.TipoDoCampoJSON == TJSONTipoCampo::tpMoney)
            continue;
        writer.key(item.NomeColunaAPI);
        const int coluna = colunaDo(dataSet, item.NomeColunaDataSet);
        if (coluna < 0) {
            // Text gives "", numbers 0, booleans false and dates null. A tpNumeric entry has no
            // column type to consult here, so it writes the integer form, whereas a null in a
            // decimal column is written as a decimal below.
            switch (item.TipoDoCampoJSON) {
            case TJSONTipoCampo::tpString:
                writer.string(u"");
                break;
            case TJSONTipoCampo::tpNumeric:
            case TJSONTipoCampo::tpInteger:
                writer.integer(0);
                break;
            case TJSONTipoCampo::tpBoolean:
                writer.boolean(false);
                break;
            default:
                writer.null();
                break;
            }
            continue;
        }
        const FieldInfo& campo = dataSet.fields().at(coluna);
        const QVariant value = dataSet.value(campo.name);
        const bool nulo = value.isNull() || !value.isValid();
        switch (item.TipoDoCampoJSON) {
        case TJSONTipoCampo::tpString:
            writer.string(textoColuna(value));
            break;
        case TJSONTipoCampo::tpNumeric:
            // Decided by the column's type: a decimal column gives "3.00" even for 3.
            if (campo.isInteger())
                writer.integer(nulo ? 0 : inteiroDe(item, value));
            else
                writer.decimal(nulo ? 0.0 : numeroDe(item, value));
            break;
        case TJSONTipoCampo::tpInteger:
            // The integer mapping forces a whole number even from a floating column, by the
            // rounding in inteiroDe.
            writer.integer(nulo ? 0 : inteiroDe(item, value));
            break;
        case TJSONTipoCampo::tpBoolean:
            writer.boolean(!nulo && value.toBool());
            break;
        case TJSONTipoCampo::tpDate:
            // Tested on the text so that a blank string column counts as no date; dataHoraDe would
            // reject it as invalid.
            if (textoColuna(value).trimmed().isEmpty())
                writer.null();
            else
                writer.string(dataHoraDe(item, value).date().toString(QStringLiteral("yyyy-MM-dd")));
            break;
        case TJSONTipoCampo::tpDateTime:
            // Same blank rule as for tpDate. The time keeps its milliseconds and carries no zone
            // offset, as in 2024-04-03T10:15:00.000.
            if (textoColuna(value).trimmed().isEmpty())
                writer.null();
            else
                writer.string(dataHoraDe(item, value).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            break;
        case TJSONTipoCampo::tpMoney:
            break;
        }
    }
    writer.endObject();
}

QString DadosParaJSON::RegistroParaJSON(const CachedDataSet* dataSet, const TMapeamento& mapeamento,
                                        const QString& notasFiscais, bool comNotasFiscais)
{
    if (!dataSet)
        return {};
    JsonWriter writer;
    escreverRegistro(writer, *dataSet, mapeamento);
    QString text = writer.text();
    if (comNotasFiscais) {
        // Parsed only to prove that it is a JSON array; the text itself is what goes into the
        // result. An empty text does not parse, so a record without invoices needs "[]".
        QJsonParseError erro{};
        const QJsonDocument notas = QJsonDocument::fromJson(notasFiscais.toUtf8(), &erro);
        if (erro.error != QJsonParseError::NoError)
            throw AppError(erro.errorString());
        if (!notas.isArray())
            throw AppError(QStringLiteral("As notas fiscais não formam uma lista JSON."));
        // The invoices were written by the same writer (DataSetParaJSONArray): kept as they are,
        // since a parsed object would lose its key order.
        text.chop(1);
        // With {"a":1} the closing brace is cut, a comma added and the list appended, giving
        // {"a":1,"notas_fiscais":[]}. When the mapping wrote no key only the opening brace is
        // left, and a comma there would break the JSON.
        if (!text.endsWith(QLatin1Char('{')))
            text += QLatin1Char(',');
        text += QStringLiteral("\"notas_fiscais\":") + notasFiscais.trimmed() + QLatin1Char('}');
    }
    return text;
}

// Moves the caller's dataset, so a current row that is still needed must be sought again. A
// dataset without rows gives "[]", which RegistroParaJSON accepts as an invoice list; the empty
// text returned for a null pointer is not accepted there.
QString DadosParaJSON::DataSetParaJSONArray(CachedDataSet* dataSet, const TMapeamento& mapeamento)
{
    if (!dataSet)
        return {};
    JsonWriter writer;
    writer.beginArray();
    dataSet->first();
    while (!dataSet->eof()) {
        escreverRegistro(writer, *dataSet, mapeamento);
        dataSet->next();
    }
    writer.endArray();
    return writer.text();
}
