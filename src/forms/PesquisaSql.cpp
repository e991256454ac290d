/*
 * Builds the text and bound value of a search statement around a SELECT given once. filtrar,
 * filtrarSituacao and ordenar each replace their own piece, and texto() joins the pieces anew at
 * each call, so they may be called in any order. The filter and m_parametros change together: a
 * filter has its value in the map, and clearing it empties the map.
 */
#include "forms/PesquisaSql.h"

#include <QRegularExpression>

namespace {
// The colon belongs to the SQL text only; the map key is mid(1), PESQUISA.
const QString kParametro = QStringLiteral(":PESQUISA");

bool numerico(FieldType tipo)
{
    switch (tipo) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Float:
    case FieldType::Number:
        return true;
    default:
        return false;
    }
}

// "12", "-3", "1,5" or "1.5" as the server reads a number; empty when the text is no number.
QString textoNumerico(const QString& texto)
{
    // Thousands separators, exponents and a bare ".5" do not match: "1.234,56" comes back empty
    // and is then compared as text.
    static const QRegularExpression numero(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
    if (!numero.match(texto).hasMatch())
        return {};
    QString out = texto;
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}
} // namespace

PesquisaSql::PesquisaSql(const QString& sql, Forma forma) : m_sql(sql), m_forma(forma) {}

const QStringList& PesquisaSql::operadores()
{
    static const QStringList lista = {
        QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
        QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
        QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
    return lista;
}

// A name such as a"b becomes "a""b", so a quote in it cannot end the identifier early.
QString PesquisaSql::aspas(const QString& identificador)
{
    QString nome = identificador;
    nome.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

void PesquisaSql::filtrar(const QString& coluna, FieldType tipo, int operador, Caixa caixa,
                          const QString& texto)
{
    const QString valor = texto.trimmed();
    // An operator out of range goes to the nearest end, 0 to Iniciado and 12 to Diferente, which
    // keeps at(op - 1) inside the list.
    const int op = qBound(int(Iniciado), operador, int(Diferente));
    m_parametros.clear();
    // Typing 1,5 with operator 5 against a numeric VALOR gives "VALOR" < CAST(:PESQUISA AS
    // NUMERIC) with 1.5 bound. The first three operators look for parts of the text and skip this.
    if (op >= Igual && numerico(tipo)) {
        const QString numero = textoNumerico(valor);
        if (!numero.isEmpty()) {
            m_filtro = aspas(coluna) + QLatin1Char(' ') + operadores().at(op - 1) + QStringLiteral(" CAST(") +
                       kParametro + QStringLiteral(" AS NUMERIC)");
            m_parametros.insert(kParametro.mid(1), numero);
            return;
        }
    }
    // Text comparison: a CAST keeps LIKE and UPPER valid on numbers and dates too.
    QString lado = QStringLiteral("CAST(") + aspas(coluna) + QStringLiteral(" AS TEXT)");
    QString parametro = kParametro;
    if (caixa == Caixa::Maiusculas) {
        lado = QStringLiteral("UPPER(") + lado + QLatin1Char(')');
        parametro = QStringLiteral("UPPER(") + parametro + QLatin1Char(')');
    } else if (caixa == Caixa::Minusculas) {
        lado = QStringLiteral("LOWER(") + lado + QLatin1Char(')');
        parametro = QStringLiteral("LOWER(") + parametro + QLatin1Char(')');
    }
    QString ligado = valor;
    // Contendo with ana in upper case gives UPPER(CAST("NOME" AS TEXT)) LIKE UPPER(:PESQUISA) and
    // binds %ana%: the wildcards travel in the value, not in the SQL.
    switch (op) {
    case Iniciado:
        ligado = valor + QLatin1Char('%');
        break;
    case Finalizado:
        ligado = QLatin1Char('%') + valor;
        break;
    case Contendo:
        ligado = QLatin1Char('%') + valor + QLatin1Char('%');
        break;
    default:
        break;
    }
    const QString comparacao = op <= Contendo ? QStringLiteral("LIKE") : operadores().at(op - 1);
    m_filtro = lado + QLatin1Char(' ') + comparacao + QLatin1Char(' ') + parametro;
    m_parametros.insert(kParametro.mid(1), ligado);
}

void PesquisaSql::limparFiltro()
{
    m_filtro.clear();
    m_parametros.clear();
}

void PesquisaSql::filtrarSituacao(const QString& coluna, bool ativos, bool inativos)
{
    // Once a condition is set, a row whose column is null matches neither 1 nor 0 and drops out.
    if (coluna.isEmpty() || ativos == inativos)
        m_situacao.clear();
    else
        m_situacao = aspas(coluna) + (ativos ? QStringLiteral(" = 1") : QStringLiteral(" = 0"));
}

void PesquisaSql::ordenar(const QString& coluna)
{
    m_ordem = coluna.trimmed();
}

// The conditions stand outside the derived table, so they can name the result's columns, aliases
// included.
QString PesquisaSql::texto() const
{
    // Line breaks keep a trailing comment of the caller's SQL from swallowing the rest.
    QString out = m_forma == Forma::Simples
                      ? QStringLiteral("SELECT * FROM (\n") + m_sql + QStringLiteral("\n) PESQUISA")
                      : QStringLiteral("SELECT T.*  FROM (\n") + m_sql + QStringLiteral("\n) T ");
    QStringList condicoes;
    if (!m_filtro.isEmpty())
        condicoes << m_filtro;
    if (!m_situacao.isEmpty())
        condicoes << m_situacao;
    if (!condicoes.isEmpty())
        out += QStringLiteral("\nWHERE ") + condicoes.join(QStringLiteral(" AND "));
    if (!m_ordem.isEmpty())
        out += QStringLiteral("\nORDER BY ") + aspas(m_ordem);
    return out;
}
