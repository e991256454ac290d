#pragma once

#include "data/FieldInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Field layouts: the label statement built around the layout's data query from its fields, and
// the text lines of its result (fields of one register share an alias and make one line).
class LayoutCampos {
public:
    // One row of the layout-field query.
    struct Campo {
        QString tipo;          // "V" = a column of the data query; anything else = constant text
        QString conteudo;      // the text, or the column's name
        QString formato;       // TO_CHAR format model for numbers and date-times
        int tamanho = 0;       // width: padded with spaces or cut
        int ordemRegistro = 0; // the register's ORDEM: the alias X<ordem> of its line
    };

    // The layout's fields in output order (:ID_LAYOUT_EXP).
    static QString sqlCampos();
    static Campo campoDaLinha(const QVariant& tipo, const QVariant& conteudo, const QVariant& formato,
                              const QVariant& tamanho, const QVariant& ordemRegistro);

    // Appends the field's expression to the statement so far. colunas: the opened data query's
    // columns, which say how a variable field is formatted; a missing column throws AppError.
    static void MontarCampoEtiqueta(const Campo& campo, const QList<FieldInfo>& colunas, QString& sql);
    // The statement around the data query (also when no field produced an expression).
    static QString completar(const QString& sql, const QString& consulta);

    // The column text of a variable field: a quoted identifier. The data query's unquoted names
    // are folded to lower case by PostgreSQL where the layouts name them in upper case.
    static QString identificador(const QString& conteudo);
    // x between single quotes, inner quotes doubled.
    static QString literal(const QString& texto);

    // Text lines of one pass over the statement's rows: a line ends where the alias changes and
    // at the end of each row; the alias is not reset between rows of one pass.
    class Passagem {
    public:
        explicit Passagem(const QList<FieldInfo>& colunas);
        // The lines this row completes, trimmed of spaces and control characters.
        QStringList linhas(const QVariantList& valores);

    private:
        QStringList m_chaves;
        QString m_chaveAtual;
    };
    static QString chaveLinha(const QString& nomeColuna);
};
