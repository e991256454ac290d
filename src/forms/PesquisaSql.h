#pragma once

#include "data/FieldInfo.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The statement of a search dialog: the caller's SELECT (a constant of the calling code) as a
// derived table, then one filter and one order that the dialog replaces. Column identifiers come
// only from the result's own column names and are always quoted; the typed text is only ever the
// bound parameter :PESQUISA.
class PesquisaSql {
public:
    enum class Forma { Simples, Relatorio }; // "SELECT * FROM (...)" or "SELECT T.*  FROM (...) T"
    enum class Caixa { Maiusculas, Minusculas, Identico };
    enum Operador {
        Iniciado = 1,
        Finalizado,
        Contendo,
        Igual,
        Menor,
        MenorIgual,
        Maior,
        MaiorIgual,
        Diferente
    };

    PesquisaSql(const QString& sql, Forma forma);

    // The operator captions, in the order of Operador.
    static const QStringList& operadores();
    // A double-quoted identifier; embedded quotes are doubled.
    static QString aspas(const QString& identificador);

    // Replaces the text condition. A number typed against a numeric column is compared as a
    // number; everything else compares as text in the chosen case.
    void filtrar(const QString& coluna, FieldType tipo, int operador, Caixa caixa, const QString& texto);
    void limparFiltro();
    // Situation condition: only 1 (ativos), only 0 (inativos) or none (both or neither).
    void filtrarSituacao(const QString& coluna, bool ativos, bool inativos);
    // Empty: no order.
    void ordenar(const QString& coluna);
    const QString& ordem() const { return m_ordem; }

    QString texto() const;
    const QVariantMap& parametros() const { return m_parametros; }

private:
    QString m_sql;
    Forma m_forma;
    QString m_filtro;
    QString m_situacao;
    QString m_ordem;
    QVariantMap m_parametros;
};
