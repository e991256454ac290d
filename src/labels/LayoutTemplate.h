#pragma once

#include "data/FieldInfo.h"

#include <QList>
#include <QString>
#include <QVariant>

// Template layouts: a printer-language template whose placeholders take the values of one row of
// the layout's data query.
class LayoutTemplate {
public:
    // The workstation's printer resolution code (:ESTACAO).
    static QString sqlResolucao();
    // The template layout (:ID_LAYOUT_EXP).
    static QString sqlLayout();

    // "<<NAME>>" takes the value as text, "<<UNICODE NAME>>" the text its UTF-16LE hex digits
    // hold. A placeholder counts only when the template spells the column's name exactly (upper
    // case); once it counts, it is replaced wherever it appears in any letter case. A value never
    // changes the label's commands: "^" and "~" in it print as themselves (field hex escapes).
    static QString textoEtiqueta(const QString& modelo, const QList<FieldInfo>& colunas,
                                 const QVariantList& valores);
    // A column's value as the label shows it: dates dd/mm/yyyy (with the time when it has one),
    // numbers with decimal comma, null as nothing.
    static QString textoValor(const QVariant& valor);
};
