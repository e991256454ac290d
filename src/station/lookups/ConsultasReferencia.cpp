/*
 * Pairs fixed SELECT texts with ListaDados members and gives each list an opener that binds its
 * arguments by name. An opener runs the query at once and replaces the rows held before; the
 * caller then reads the public list, so a value is only as fresh as the last opening. Nothing here
 * catches a failure, so a throwing read reaches the caller. The breed check works differently: it
 * uses a Query of its own and remembers the answer per breed, so it touches no list.
 */
#include "station/lookups/ConsultasReferencia.h"

#include "data/Query.h"

// The lists get only their name and text here; no query runs until an opener passes them the
// connection. The connection is held by reference, so it must outlive this object.
ConsultasReferencia::ConsultasReferencia(Connection& connection, QObject* parent)
    : QObject(parent), Q_ValidaIdadeGenero(QStringLiteral("Q_ValidaIdadeGenero"), sqlValidaIdadeGenero()),
      Q_BuscaDIA(QStringLiteral("Q_BuscaDIA"), sqlBuscaDIA()),
      Q_MotivoDesclassifica(QStringLiteral("Q_MotivoDesclassifica"), sqlMotivoDesclassifica()),
      Q_HistoricoAnomalia(QStringLiteral("Q_HistoricoAnomalia"), sqlHistoricoAnomalia()),
      Q_BuscaNomenclaturaAbate(QStringLiteral("Q_BuscaNomenclaturaAbate"), sqlBuscaNomenclaturaAbate()),
      Q_UltimaCaracaPesada(QStringLiteral("Q_UltimaCaracaPesada"), sqlUltimaCaracaPesada()),
      Q_LinhaProducao(QStringLiteral("Q_LinhaProducao"), sqlLinhaProducao()), m_connection(connection)
{
}

// Joins two groups of genders: those with a GENERO_IDADE row for the age, and those with no
// GENERO_IDADE row at all, which pass whatever the age. A 0 argument turns its test into a column
// compared with itself. With species 0 and age 3, the species test passes for each species with an
// id, while the first half still demands a row for age 3.
QString ConsultasReferencia::sqlValidaIdadeGenero()
{
    return QStringLiteral(
        "SELECT DISTINCT X.ID_GENERO\n"
        "  FROM (SELECT G.ID_GENERO\n"
        "          FROM KOLMA_PEC.ESPECIE_GADO E, KOLMA_PEC.GENERO G, KOLMA_PEC.GENERO_IDADE GI\n"
        "         WHERE E.ID_GENERO = G.ID_GENERO\n"
        "           AND GI.ID_GENERO = G.ID_GENERO\n"
        "           AND E.ID_ESPECIE_GADO = CASE :ID_ESPECIE_GADO WHEN 0 THEN E.ID_ESPECIE_GADO ELSE "
        ":ID_ESPECIE_GADO END\n"
        "           AND GI.ID_IDADE = CASE :ID_IDADE WHEN 0 THEN GI.ID_IDADE ELSE :ID_IDADE END\n"
        "        UNION\n"
        "        SELECT G.ID_GENERO\n"
        "          FROM KOLMA_PEC.ESPECIE_GADO E, KOLMA_PEC.GENERO G\n"
        "         WHERE E.ID_GENERO = G.ID_GENERO\n"
        "           AND E.ID_ESPECIE_GADO = CASE :ID_ESPECIE_GADO WHEN 0 THEN E.ID_ESPECIE_GADO ELSE "
        ":ID_ESPECIE_GADO END\n"
        "           AND NOT EXISTS (SELECT 1 FROM KOLMA_PEC.GENERO_IDADE GI WHERE GI.ID_GENERO = "
        "G.ID_GENERO)) X");
}

// The age is computed when the query runs, so a list left open keeps the age of that moment. D.*
// hands on the table's columns as they are, so a column added to DIA reaches the list without a
// change here.
QString ConsultasReferencia::sqlBuscaDIA()
{
    // The server's time truncated to the second: LOCALTIMESTAMP(0) rounds up.
    return QStringLiteral(
        "SELECT D.*,\n"
        "       MONTHS_BETWEEN(date_trunc('second', LOCALTIMESTAMP),D.DATA_NASCIMENTO) IDADE_MESES\n"
        "  FROM KOLMA_PEC.DIA D\n"
        " WHERE D.ID_DIA = :ID_DIA");
}

// A row comes back only when the reason is linked to the destination and the reason is active; a
// null ATIVO counts as active. DESCLASSIFICA is returned and not filtered on, so finding a row is
// not the answer by itself: the caller has to read the flag.
QString ConsultasReferencia::sqlMotivoDesclassifica()
{
    return QStringLiteral("SELECT dm.desclassifica,\n"
                          "       dm.motivo_desclassificacao,\n"
                          "       d.sigla\n"
                          "  FROM kolma_pec.destino_abate_motivo dm,\n"
                          "       kolma_pec.destino_abate d,\n"
                          "       kolma_pec.motivo_desclassificacao m\n"
                          " WHERE dm.motivo_desclassificacao = :motivo_desclassificacao\n"
                          "   AND dm.id_destino_abate = :id_destino_abate\n"
                          "   AND d.id_destino_abate         = dm.id_destino_abate\n"
                          "   AND m.sigla                    = dm.motivo_desclassificacao\n"
                          "   AND COALESCE(M.ATIVO,1) = 1");
}

QString ConsultasReferencia::sqlHistoricoAnomalia()
{
    // In SQL a null reason compared with <> is unknown, so records without a reason are left out
    // along with the excluded one. There is no ORDER BY, so callers can't rely on which record
    // comes first.
    return QStringLiteral("SELECT *\n"
                          "  FROM KOLMA_PEC.HISTORICO_ANOMALIA\n"
                          " WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE\n"
                          "   AND MOTIVO_DESCLASSIFICACAO <> 'I#D.I.A.'");
}

QString ConsultasReferencia::sqlBuscaNomenclaturaAbate()
{
    // All five columns must be equal to their arguments, and a null column matches no argument.
    // Neither order nor limit is given: if several rows fit, the current row is the one the server
    // happens to send first.
    return QStringLiteral("select id_nomenclatura_abate\n"
                          "  from kolma_pec.nomenclatura_abate\n"
                          " where codigo_empresa = :codigo_empresa\n"
                          "   and id_especie_gado = :id_especie_gado\n"
                          "   and id_idade = :id_idade\n"
                          "   and id_qualidade_carcaca = :id_qualidade_carcaca\n"
                          "   and id_classificacao_pesagem = :id_classificacao_pesagem");
}

// On a plant with UTILIZA_DESCLASSIFICACAO_BANDA = 1 the first SELECT yields half A and the second
// half B; otherwise the first yields 'AB' and the second nothing. LIMIT 1 then keeps the newest.
// If halves A and B of sequence 120 carry the same time, BANDA DESC puts B first, so B is
// returned. The plain join to DESTINO_ABATE drops a half whose final destination is null.
QString ConsultasReferencia::sqlUltimaCaracaPesada()
{
    return QStringLiteral(
        "SELECT TMP.*\n"
        "  FROM (SELECT R.SEQUENCIA_ABATE,\n"
        "               R.ID_REGISTRO_ABATE,\n"
        "               TO_CHAR(R.DATA_CLASSIFICACAO, 'HH24:MI:SS') HORA_CLASSIFICACAO,\n"
        "               CASE P.UTILIZA_DESCLASSIFICACAO_BANDA WHEN 1 THEN 'A' ELSE 'AB' END BANDA,\n"
        "               R.DATA_CLASSIFICACAO,\n"
        "               DA.SIGLA\n"
        "          FROM KOLMA_PEC.REGISTRO_ABATE R, KOLMA_PEC.LOTE_ABATE L, KOLMA_PEC.ORDEM_COMPRA_GADO O,\n"
        "               KOLMA_PEC.PARAMETROS P, KOLMA_PEC.DESTINO_ABATE DA\n"
        "         WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        "           AND L.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
        "           AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "           AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA\n"
        "           AND R.DATA_ABATE = :DATA_ABATE\n"
        "           AND R.ID_CARCACA_PESAGEM IS NOT NULL\n"
        "           AND R.CLASSIFICADO = 1\n"
        "           AND COALESCE(R.CLASSIFICADO_DIF, 0) = :CLASSIFICADO_DIF\n"
        "           AND R.PROCEDENCIA_FINAL = DA.ID_DESTINO_ABATE\n"
        "        UNION ALL\n"
        "        SELECT R.SEQUENCIA_ABATE,\n"
        "               R.ID_REGISTRO_ABATE,\n"
        "               TO_CHAR(R.DATA_CLASS_BANDA_B, 'HH24:MI:SS') HORA_CLASSIFICACAO,\n"
        "               'B' BANDA,\n"
        "               R.DATA_CLASS_BANDA_B DATA_CLASSIFICACAO,\n"
        "               DA.SIGLA\n"
        "          FROM KOLMA_PEC.REGISTRO_ABATE R, KOLMA_PEC.LOTE_ABATE L, KOLMA_PEC.ORDEM_COMPRA_GADO O,\n"
        "               KOLMA_PEC.PARAMETROS P, KOLMA_PEC.DESTINO_ABATE DA\n"
        "         WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        "           AND L.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
        "           AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "           AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA\n"
        "           AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1\n"
        "           AND R.DATA_ABATE = :DATA_ABATE\n"
        "           AND R.ID_CARCACA_PESAGEM IS NOT NULL\n"
        "           AND COALESCE(R.CLASSIFICADO_BANDA_B, 0) = 1\n"
        "           AND COALESCE(R.CLASSIFICADO_DIF, 0) = :CLASSIFICADO_DIF\n"
        "           AND R.PROCEDENCIA_FINAL_B = DA.ID_DESTINO_ABATE) TMP\n"
        " ORDER BY TMP.DATA_CLASSIFICACAO DESC, TMP.SEQUENCIA_ABATE DESC, TMP.BANDA DESC\n"
        " LIMIT 1");
}

QString ConsultasReferencia::sqlLinhaProducao()
{
    // The cast drops the time of day and makes "-10" mean ten days, which PostgreSQL defines for a
    // date but not for a timestamp. For 15 March the search takes records from 5 March on, with no
    // upper bound. With no ORDER BY, any matching record may supply the flag.
    return QStringLiteral("select lp.utiliza_plano_armazenagem\n"
                          "  from kolma_pec.registro_abate r\n"
                          "      ,kolma_pec.lote_abate la\n"
                          "      ,kolma_pec.ordem_compra_gado oc\n"
                          "      ,kolma_pcp.linha_producao lp\n"
                          " where la.id_lote_abate = r.id_lote_abate\n"
                          "   and oc.id_ordem_compra_gado = la.id_ordem_compra_gado\n"
                          "   and lp.id_linha_producao = oc.id_linha_producao\n"
                          "   and lp.codigo_empresa = :codigo_empresa\n"
                          "   and r.data_abate >= CAST(:data_abate AS date)-10\n"
                          " LIMIT 1 ");
}

QString ConsultasReferencia::sqlRacaControlaClassificacao()
{
    return QStringLiteral(" SELECT R.CONTROLA_CLASSIFICACAO_RACA \n"
                          "   FROM KOLMA_PEC.RACA R \n"
                          "  WHERE R.ID_RACA = :ID_RACA ");
}

// The map keys are the placeholder names without the colon, here and in the other openers.
// Renaming a placeholder in the SQL means renaming its key too.
void ConsultasReferencia::abrirValidaIdadeGenero(int idEspecieGado, int idIdade)
{
    Q_ValidaIdadeGenero.abrir(m_connection, {{QStringLiteral("ID_ESPECIE_GADO"), idEspecieGado},
                                             {QStringLiteral("ID_IDADE"), idIdade}});
}

void ConsultasReferencia::abrirBuscaDIA(int idDia)
{
    Q_BuscaDIA.abrir(m_connection, {{QStringLiteral("ID_DIA"), idDia}});
}

void ConsultasReferencia::abrirMotivoDesclassifica(const QString& motivoDesclassificacao, int idDestinoAbate)
{
    Q_MotivoDesclassifica.abrir(m_connection,
                                {{QStringLiteral("motivo_desclassificacao"), motivoDesclassificacao},
                                 {QStringLiteral("id_destino_abate"), idDestinoAbate}});
}

void ConsultasReferencia::abrirHistoricoAnomalia(int idRegistroAbate)
{
    Q_HistoricoAnomalia.abrir(m_connection, {{QStringLiteral("ID_REGISTRO_ABATE"), idRegistroAbate}});
}

// The five arguments are all int, so a swapped pair still compiles and simply looks up another
// combination. Check the order at each call.
void ConsultasReferencia::abrirBuscaNomenclaturaAbate(int codigoEmpresa, int idEspecieGado, int idIdade,
                                                      int idQualidadeCarcaca, int idClassificacaoPesagem)
{
    Q_BuscaNomenclaturaAbate.abrir(m_connection,
                                   {{QStringLiteral("codigo_empresa"), codigoEmpresa},
                                    {QStringLiteral("id_especie_gado"), idEspecieGado},
                                    {QStringLiteral("id_idade"), idIdade},
                                    {QStringLiteral("id_qualidade_carcaca"), idQualidadeCarcaca},
                                    {QStringLiteral("id_classificacao_pesagem"), idClassificacaoPesagem}});
}

// The date comes before the company here, the reverse of abrirLinhaProducao. A classificadoDif of
// 0 also selects records whose CLASSIFICADO_DIF is null, because the SQL reads null as 0.
void ConsultasReferencia::abrirUltimaCaracaPesada(const QDate& dataAbate, int codigoEmpresa,
                                                  int classificadoDif)
{
    Q_UltimaCaracaPesada.abrir(m_connection, {{QStringLiteral("DATA_ABATE"), dataAbate},
                                              {QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa},
                                              {QStringLiteral("CLASSIFICADO_DIF"), classificadoDif}});
}

void ConsultasReferencia::abrirLinhaProducao(int codigoEmpresa, const QDateTime& dataAbate)
{
    Q_LinhaProducao.abrir(m_connection, {{QStringLiteral("codigo_empresa"), codigoEmpresa},
                                         {QStringLiteral("data_abate"), dataAbate}});
}

// Reads the list as abrirLinhaProducao last left it and runs no query, so open it first. A 0 can
// mean a flag of 0, a null flag, no matching record or a list never opened.
int ConsultasReferencia::utilizaPlanoArmazenagem() const
{
    return Q_LinhaProducao.valor(QStringLiteral("UTILIZA_PLANO_ARMAZENAGEM")).toInt();
}

bool ConsultasReferencia::RacaControlaClassificacao(int idRaca)
{
    const auto lida = m_racaControla.constFind(idRaca);
    if (lida != m_racaControla.cend())
        return *lida;
    Query query(m_connection, sqlRacaControlaClassificacao());
    query.bind(QStringLiteral("ID_RACA"), idRaca);
    query.exec();
    // A missing breed, a null flag and a flag other than 1 all give false.
    const bool controla = query.next() && query.value(0).toInt() == 1;
    // False is remembered as well, so a breed missing at the first call stays false for the life
    // of this object. If the read throws, this line isn't reached and the next call asks the
    // database again.
    m_racaControla.insert(idRaca, controla);
    return controla;
}
