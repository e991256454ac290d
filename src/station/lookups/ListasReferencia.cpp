/*
 * Holds the SQL of the six reference lists and opens them on the connection given at construction.
 * The species and age lists are chained: a row change in the species list reopens the age list for
 * the new species, except while abrirEspecies holds the chain back to let it run once at the end.
 * The other four queries take no parameters, so their rows do not depend on the carcass in hand.
 */
#include "station/lookups/ListasReferencia.h"

namespace {
// Serves both to search the species list and to read its current row, so sqlEspecie must keep
// returning this column.
const QString kIdEspecieGado = QStringLiteral("ID_ESPECIE_GADO");
}

// Each list gets only its name and SQL here; rows come with the first abrir call. The connection
// is kept by reference and must outlive this object.
ListasReferencia::ListasReferencia(Connection& connection, QObject* parent)
    : QObject(parent), Q_Especie(QStringLiteral("Q_Especie"), sqlEspecie()),
      Q_Tipificacao(QStringLiteral("Q_Tipificacao"), sqlTipificacao()),
      Q_TipiicacaoCarcaca(QStringLiteral("Q_TipiicacaoCarcaca"), sqlTipificacaoCarcaca()),
      Q_Qualidade(QStringLiteral("Q_Qualidade"), sqlQualidade()),
      Q_Idade(QStringLiteral("Q_Idade"), sqlIdade()),
      Q_Ocorrencia(QStringLiteral("Q_Ocorrencia"), sqlOcorrencia()), m_connection(connection)
{
    connect(&Q_Especie, &ListaDados::linhaMudou, this, &ListasReferencia::especieMudou);
}

// The two halves of the union test the same parameter for 1 and for 0, so at most one gives rows
// and UNION ALL cannot repeat a species. With a lot that is not found the parameter is null,
// neither test holds and the list is empty. Confirmation 1 with sexo "M" keeps only the "M"
// species; confirmation 0 ignores sexo. The ORDER BY sorts the whole union.
QString ListasReferencia::sqlEspecie()
{
    // Which branch applies is the lot's company's choice of slaughtering species that were not
    // negotiated (abate_genero_nao_negociado).
    return QStringLiteral(
        "SELECT e.*\n"
        "  FROM kolma_pec.especie_gado e\n"
        " WHERE e.ativo = 1\n"
        "   AND EXISTS (SELECT 1 FROM kolma_pec.genero g WHERE g.id_genero = e.id_genero)\n"
        "   AND (SELECT p.abate_genero_nao_negociado\n"
        "          FROM kolma_pec.parametros p, kolma_pec.ordem_compra_gado oc, kolma_pec.lote_abate la\n"
        "         WHERE la.id_lote_abate = :id_lote_abate\n"
        "           AND oc.id_ordem_compra_gado = la.id_ordem_compra_gado\n"
        "           AND p.codigo_empresa = oc.codigo_empresa) = 1\n"
        "   AND ((:CONFIRMAR_GENERO_CLAS_FINAL = 0) or ((:CONFIRMAR_GENERO_CLAS_FINAL = 1) and (e.sexo = "
        ":sexo)))\n"
        "UNION ALL\n"
        "SELECT e.*\n"
        "  FROM kolma_pec.especie_gado e\n"
        " WHERE e.ativo = 1\n"
        "   AND e.id_especie_gado IN (SELECT i.id_especie_gado\n"
        "                               FROM kolma_pec.item_ordem_compra_gado i, kolma_pec.lote_abate la\n"
        "                              WHERE la.id_lote_abate = :id_lote_abate\n"
        "                                AND i.id_ordem_compra_gado = la.id_ordem_compra_gado)\n"
        "   AND (SELECT p.abate_genero_nao_negociado\n"
        "          FROM kolma_pec.parametros p, kolma_pec.ordem_compra_gado oc, kolma_pec.lote_abate la\n"
        "         WHERE la.id_lote_abate = :id_lote_abate\n"
        "           AND oc.id_ordem_compra_gado = la.id_ordem_compra_gado\n"
        "           AND p.codigo_empresa = oc.codigo_empresa) = 0\n"
        "   AND ((:CONFIRMAR_GENERO_CLAS_FINAL = 0) or ((:CONFIRMAR_GENERO_CLAS_FINAL = 1) and (e.sexo = "
        ":sexo)))\n"
        " ORDER BY descricao");
}

QString ListasReferencia::sqlTipificacao()
{
    return QStringLiteral("SELECT ID_TIPIFICACAO_GADO, DESCRICAO, DESCONTO, SIGLA\n"
                          "  FROM KOLMA_PEC.TIPIFICACAO_GADO\n"
                          " WHERE ATIVO = 1");
}

// Unlike the destinations, this has no ATIVO filter. The automatic classification searches the
// list by ID_QUALIDADE_CARCACA, so that column must stay.
QString ListasReferencia::sqlQualidade()
{
    return QStringLiteral("SELECT ID_QUALIDADE_CARCACA, DESCRICAO, ID_CLASSIFICACAO\n"
                          "  FROM KOLMA_PEC.QUALIDADE_CARCACA");
}

QString ListasReferencia::sqlTipificacaoCarcaca()
{
    return QStringLiteral("SELECT ID_TIPIFICACAO_CARCACA, DESCRICAO\n"
                          "  FROM KOLMA_PEC.TIPIFICACAO_CARCACA\n"
                          " WHERE ATIVO = 1");
}

QString ListasReferencia::sqlIdade()
{
    // The bands the species' gender admits; a gender without GENERO_IDADE rows admits every band.
    return QStringLiteral("SELECT I.ID_IDADE, I.DESCRICAO, I.MESES_INICIO, I.MESES_FIM\n"
                          "  FROM kolma_pec.idade I\n"
                          " WHERE EXISTS (SELECT 1\n"
                          "                 FROM kolma_pec.especie_gado E, kolma_pec.genero_idade GI\n"
                          "                WHERE E.ID_ESPECIE_GADO = :id_especie\n"
                          "                  AND GI.ID_GENERO = E.ID_GENERO\n"
                          "                  AND GI.ID_IDADE = I.ID_IDADE)\n"
                          "    OR NOT EXISTS (SELECT 1\n"
                          "                     FROM kolma_pec.especie_gado E, kolma_pec.genero_idade GI\n"
                          "                    WHERE E.ID_ESPECIE_GADO = :id_especie\n"
                          "                      AND GI.ID_GENERO = E.ID_GENERO)");
}

QString ListasReferencia::sqlOcorrencia()
{
    return QStringLiteral("SELECT id_ocorrencia_qualidade, codigo\n"
                          "  FROM kolma_pec.ocorrencia_qualidade");
}

void ListasReferencia::abrirEspecies(const QVariant& idLoteAbate, int confirmarGeneroClasFinal,
                                     const QString& sexo, const QVariant& especieDoRegistro)
{
    // Opening and searching can each change the current row; without this the age list would be
    // queried for species that are only passed through.
    m_idadeSuspensa = true;
    try {
        // A null lot is sent as 0.
        Q_Especie.abrir(m_connection,
                        {{QStringLiteral("id_lote_abate"), idLoteAbate.isNull() ? 0 : idLoteAbate.toInt()},
                         {QStringLiteral("CONFIRMAR_GENERO_CLAS_FINAL"), confirmarGeneroClasFinal},
                         {QStringLiteral("sexo"), sexo}});
        if (!especieDoRegistro.isNull())
            Q_Especie.localizar(kIdEspecieGado, especieDoRegistro);
    } catch (...) {
        // Must be cleared on failure too, or later species changes would no longer reach the age
        // list.
        m_idadeSuspensa = false;
        throw;
    }
    m_idadeSuspensa = false;
    // Called directly so the age list is reopened once for the final row, even if the species is
    // the same as before.
    especieMudou();
}

void ListasReferencia::especieMudou()
{
    if (m_idadeSuspensa)
        return;
    abrirIdade(Q_Especie.valor(kIdEspecieGado));
}

void ListasReferencia::abrirIdade(const QVariant& idEspecie)
{
    // Kept as passed, null included, while the query receives an integer.
    m_idadeCarregadaPara = idEspecie;
    // A null species matches no row in either subquery: EXISTS fails, NOT EXISTS holds, and every
    // age band is listed.
    Q_Idade.abrir(m_connection, {{QStringLiteral("id_especie"),
                                  idEspecie.isNull() ? QVariant() : QVariant(idEspecie.toInt())}});
}

void ListasReferencia::abrirTipificacao()
{
    Q_Tipificacao.abrir(m_connection, {});
}

// Must have run before the automatic classification looks for a quality in this list.
void ListasReferencia::abrirQualidade()
{
    Q_Qualidade.abrir(m_connection, {});
}

void ListasReferencia::abrirTipificacaoCarcaca()
{
    Q_TipiicacaoCarcaca.abrir(m_connection, {});
}

void ListasReferencia::abrirOcorrencia()
{
    Q_Ocorrencia.abrir(m_connection, {});
}
