/*
 * Runs a statement, copies the whole result into memory and moves a current row over that copy.
 * Rows are gathered in local lists and take the old ones' place only after the last is read; a
 * failure closes the list instead. reaberta goes out before linhaMudou, so a model can reset
 * before anyone reads the new current row.
 */
#include "station/lookups/ListaDados.h"

#include "data/Query.h"

namespace {
// Numbers of different types match by value, so 7 equals 7.0. Once either side is text the strings
// decide: "07" does not equal 7. Null matches only null.
bool mesmoValor(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false;
    bool okB = false;
    const double na = a.toDouble(&okA);
    const double nb = b.toDouble(&okB);
    if (okA && okB && a.metaType().id() != QMetaType::QString && b.metaType().id() != QMetaType::QString)
        return na == nb;
    return a.toString() == b.toString();
}
} // namespace

ListaDados::ListaDados(const QString& nome, QString sql, QObject* parent)
    : QObject(parent), m_nome(nome), m_sql(std::move(sql))
{
}

void ListaDados::abrir(Connection& connection, const QVariantMap& parametros)
{
    m_parametros = parametros;
    QList<FieldInfo> campos;
    QList<QVariantList> linhas;
    try {
        Query query(connection, m_sql);
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            query.bind(it.key(), it.value());
        query.exec();
        campos = query.fields();
        while (query.next()) {
            QVariantList linha;
            linha.reserve(campos.size());
            for (int i = 0; i < campos.size(); ++i)
                linha << query.value(i);
            linhas << linha;
        }
    } catch (...) {
        // The new parameters are already stored, so reabrir after a failure retries with them.
        fechar();
        throw;
    }
    m_campos = campos;
    m_linhas = linhas;
    m_ativa = true;
    m_atual = m_linhas.isEmpty() ? -1 : 0;
    Q_EMIT reaberta();
    Q_EMIT linhaMudou();
}

void ListaDados::reabrir(Connection& connection)
{
    abrir(connection, m_parametros);
}

void ListaDados::fechar()
{
    if (!m_ativa)
        return;
    m_ativa = false;
    m_linhas.clear();
    m_campos.clear();
    m_atual = -1;
    Q_EMIT reaberta();
    Q_EMIT linhaMudou();
}

void ListaDados::irPara(int linha)
{
    if (m_linhas.isEmpty())
        return;
    // Out-of-range rows are clamped: with 3 rows, 9 goes to row 2 and -1 to row 0.
    m_atual = qBound(0, linha, int(m_linhas.size()) - 1);
    Q_EMIT linhaMudou();
}

bool ListaDados::localizar(const QString& campo, const QVariant& valor)
{
    const int indice = indiceCampo(campo);
    if (indice < 0)
        return false;
    for (int i = 0; i < m_linhas.size(); ++i) {
        if (mesmoValor(m_linhas.at(i).at(indice), valor)) {
            irPara(i);
            return true;
        }
    }
    return false;
}

int ListaDados::indiceCampo(const QString& campo) const
{
    // Only the argument is upper-cased, so the match relies on upper-case names in m_campos.
    const QString nome = campo.toUpper();
    for (int i = 0; i < m_campos.size(); ++i) {
        if (m_campos.at(i).name == nome)
            return i;
    }
    return -1;
}

QVariant ListaDados::valor(const QString& campo) const
{
    return valor(m_atual, indiceCampo(campo));
}

QVariant ListaDados::valor(int linha, const QString& campo) const
{
    return valor(linha, indiceCampo(campo));
}

QVariant ListaDados::valor(int linha, int indice) const
{
    if (linha < 0 || linha >= m_linhas.size() || indice < 0 || indice >= m_campos.size())
        return {};
    return m_linhas.at(linha).at(indice);
}
