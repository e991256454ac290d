/*
 * Keeps one workstation's printer-port row in a cached data set and sends edits back to the
 * server. abrir must come first: it runs the query for a company and station, then marks how each
 * column takes part in an update. gravar edits and posts the row, and the hook installed by the
 * constructor does the actual write. mudou follows opening, closing and successful saves, so
 * listeners can read the ports again through valor.
 */
#include "station/workstation/ParametroBalancaEstacao.h"

#include "data/ProviderFlagRoutines.h"

ParametroBalancaEstacao::ParametroBalancaEstacao(Connection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    m_dados.setUpdateTable(QStringLiteral("KOLMA_PCP.PARAMETRO_BALANCA"));
    // The write hangs on the post, so gravar has no apply step, and code that posts through
    // dados() is written as well.
    m_dados.afterPost = [this](CachedDataSet& dados) { dados.applyUpdates(m_connection, 0); };
    // The row changed under us: keep the operator's choice in memory, write nothing, say nothing.
    m_dados.onReconcileError = [](CachedDataSet&, const DbError&, CachedDataSet::UpdateKind) {
        return CachedDataSet::ReconcileAction::Merge;
    };
}

QString ParametroBalancaEstacao::sql()
{
    return QStringLiteral("SELECT /*PRG# 7183*/\n"
                          "       P.QTDE_IMPRESSORAS_ESTACAO,\n"
                          "       P.PORTA_IMPRESSORA_1,\n"
                          "       P.PORTA_IMPRESSORA_2,\n"
                          "       P.ID_PARAMETRO_BALANCA\n"
                          "  FROM KOLMA_PCP.PARAMETRO_BALANCA P\n"
                          " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                          "   AND P.ESTACAO = :ESTACAO");
}

void ParametroBalancaEstacao::abrir(int codigoEmpresa, const QString& estacao)
{
    m_dados.open(m_connection, sql(),
                 {{QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa}, {QStringLiteral("ESTACAO"), estacao}});
    SetFlagField(m_dados, {QStringLiteral("ID_PARAMETRO_BALANCA")},
                 ProviderFlag::InWhere | ProviderFlag::InKey);
    // This column is both written and compared with the value read, so if the stored second port
    // has changed since abrir, the update finds no row. The two columns below are written without
    // being compared, so a newer stored value in them is overwritten.
    SetFlagField(m_dados, {QStringLiteral("PORTA_IMPRESSORA_2")},
                 ProviderFlag::InUpdate | ProviderFlag::InWhere);
    SetFlagField(m_dados, {QStringLiteral("PORTA_IMPRESSORA_1"), QStringLiteral("QTDE_IMPRESSORAS_ESTACAO")},
                 ProviderFlag::InUpdate);
    Q_EMIT mudou();
}

void ParametroBalancaEstacao::fechar()
{
    m_dados.close();
    Q_EMIT mudou();
}

QVariant ParametroBalancaEstacao::valor(const QString& coluna) const
{
    // A closed set, an empty one and an unknown column all give a null value, which porta1 and
    // porta2 turn into empty text.
    if (!temLinha() || !m_dados.hasField(coluna))
        return {};
    return m_dados.value(coluna);
}

QString ParametroBalancaEstacao::porta1() const
{
    return valor(QStringLiteral("PORTA_IMPRESSORA_1")).toString();
}

QString ParametroBalancaEstacao::porta2() const
{
    return valor(QStringLiteral("PORTA_IMPRESSORA_2")).toString();
}

void ParametroBalancaEstacao::gravar(const QVariantMap& valores)
{
    m_dados.edit();
    try {
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            m_dados.setValue(it.key(), it.value());
        m_dados.post();
    } catch (...) {
        // Drops the half-made edit so the row leaves editing with its earlier values. The error
        // then goes on to the caller, and mudou is not emitted.
        m_dados.cancel();
        throw;
    }
    Q_EMIT mudou();
}
