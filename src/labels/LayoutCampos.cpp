/*
 * Turns layout fields into one SELECT of fixed-width text columns and cuts its result rows back
 * into label lines. The caller passes the fields one by one, in the order of sqlCampos, to
 * MontarCampoEtiqueta with the same growing statement, then wraps that in completar. The alias X
 * plus the register's order, given to each expression, is the link between the halves: Passagem
 * reads it back from the column names to know where a line ends.
 */
#include "labels/LayoutCampos.h"

#include "data/AppError.h"

namespace {
bool numero(FieldType tipo)
{
    // Other integer widths and exact decimals are left out, as the plant's layouts expect.
    return tipo == FieldType::Int32 || tipo == FieldType::Float;
}

bool dataHora(FieldType tipo)
{
    return tipo == FieldType::DateTime || tipo == FieldType::Date;
}

// Trim of spaces and control characters at both ends.
QString aparar(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20)
        --fim;
    return texto.mid(inicio, fim - inicio);
}
} // namespace

// Register order comes before field order because Passagem joins only neighbouring columns; fields
// of one register must stand together.
QString LayoutCampos::sqlCampos()
{
    return QStringLiteral(
        "SELECT R.ORDEM ORDEM_REGISTRO, L.ID_LAYOUT_EXP_CAMPO, L.ID_LAYOUT_EXP_REGISTRO, L.ORDEM, L.TIPO,\n"
        "       L.FORMATO, L.TAMANHO, L.CONTEUDO, L.NOME\n"
        "  FROM KOLMA_VEN.LAYOUT_EXP_CAMPO L, KOLMA_VEN.LAYOUT_EXP_REGISTRO R\n"
        " WHERE L.ID_LAYOUT_EXP_REGISTRO = R.ID_LAYOUT_EXP_REGISTRO\n"
        "   AND R.ID_LAYOUT_EXP = :ID_LAYOUT_EXP\n"
        " ORDER BY R.ORDEM, L.ORDEM");
}

// Null values become empty text or 0, so a row with gaps still gives a Campo.
LayoutCampos::Campo LayoutCampos::campoDaLinha(const QVariant& tipo, const QVariant& conteudo,
                                               const QVariant& formato, const QVariant& tamanho,
                                               const QVariant& ordemRegistro)
{
    Campo c;
    c.tipo = tipo.toString();
    c.conteudo = conteudo.toString();
    c.formato = formato.toString();
    c.tamanho = tamanho.toInt();
    c.ordemRegistro = ordemRegistro.toInt();
    return c;
}

QString LayoutCampos::literal(const QString& texto)
{
    QString dobrado = texto;
    dobrado.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + dobrado + QLatin1Char('\'');
}

QString LayoutCampos::identificador(const QString& conteudo)
{
    // Quoted names are case-sensitive, so only an all upper-case name is folded: PESO becomes
    // "peso", while Peso stays as written.
    QString nome = conteudo == conteudo.toUpper() ? conteudo.toLower() : conteudo;
    nome.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

void LayoutCampos::MontarCampoEtiqueta(const Campo& campo, const QList<FieldInfo>& colunas, QString& sql)
{
    // An empty statement marks the first field. A constant AB of width 5 in register 2 then gives
    // SELECT RPAD('AB', 5) AS X2, and later fields follow after a comma.
    const QString inicio = sql.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral(", ");
    const QString fim = QStringLiteral(", ") + QString::number(campo.tamanho) + QStringLiteral(") AS X") +
                        QString::number(campo.ordemRegistro);
    if (campo.tipo != QLatin1String("V")) {
        if (!sql.isEmpty())
            sql += QLatin1Char('\r');
        sql += inicio + QStringLiteral("RPAD(") + literal(campo.conteudo) + fim;
        return;
    }
    // The upper-cased content is compared with the column name as it stands, so a column matches
    // only when its name is held in upper case.
    const QString nome = campo.conteudo.toUpper();
    const FieldInfo* coluna = nullptr;
    for (const FieldInfo& f : colunas) {
        if (f.name == nome) {
            coluna = &f;
            break;
        }
    }
    if (!coluna)
        throw AppError(QStringLiteral("Campo '%1' não encontrado.").arg(campo.conteudo));
    const QString id = identificador(campo.conteudo);
    // TRIM drops the blank that TO_CHAR keeps for the sign, before RPAD fills the width. The last
    // argument asks for a decimal comma and a point between groups.
    if (numero(coluna->type)) {
        sql += inicio + QStringLiteral("RPAD(TRIM(TO_CHAR(") + id + QStringLiteral(", ") +
               literal(campo.formato) + QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')") +
               QLatin1Char(')') + fim;
    } else if (dataHora(coluna->type)) {
        sql += inicio + QStringLiteral("RPAD(TO_CHAR(") + id + QStringLiteral(" , ") +
               literal(campo.formato) + QLatin1Char(')') + fim;
    } else if (coluna->type == FieldType::String) {
        sql += inicio + QStringLiteral("RPAD(") + id + fim;
    }
}

QString LayoutCampos::completar(const QString& sql, const QString& consulta)
{
    // PostgreSQL wants an alias on the subquery; the line break keeps a trailing comment of the
    // data query from swallowing the parenthesis.
    if (sql.isEmpty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + consulta + QStringLiteral("\n) ETQ");
    return sql + QStringLiteral("   FROM (") + consulta + QStringLiteral("\n) ETQ");
}

QString LayoutCampos::chaveLinha(const QString& nomeColuna)
{
    // Repeated aliases are told apart by a suffix after an underscore; cutting at the first one
    // makes X2 and X2_1 the same key X2.
    const qsizetype traco = nomeColuna.indexOf(QLatin1Char('_'));
    return traco < 0 ? nomeColuna : nomeColuna.left(traco);
}

LayoutCampos::Passagem::Passagem(const QList<FieldInfo>& colunas)
{
    for (const FieldInfo& f : colunas)
        m_chaves << chaveLinha(f.name);
    // Starting on the first column's key keeps the first row from opening with an empty line.
    if (!m_chaves.isEmpty())
        m_chaveAtual = m_chaves.first();
}

// With columns X1, X1_1, X2 holding "A ", "B", "C", the first row gives "A B" and "C". The key is
// then X2, so the next row, starting at X1, first gives an empty line and then its own two.
QStringList LayoutCampos::Passagem::linhas(const QVariantList& valores)
{
    QStringList saida;
    QString buffer;
    for (int i = 0; i < m_chaves.size() && i < valores.size(); ++i) {
        const QVariant& v = valores.at(i);
        const QString texto = v.isNull() ? QString() : v.toString();
        if (m_chaves.at(i) != m_chaveAtual) {
            saida << aparar(buffer);
            buffer = texto;
        } else {
            buffer += texto;
        }
        m_chaveAtual = m_chaves.at(i);
    }
    saida << aparar(buffer);
    return saida;
}
