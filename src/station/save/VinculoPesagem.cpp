/*
 * Gives a carcass record its weighing and later copies the record's classification onto that
 * weighing. The link first tries the weighing the record already holds, and otherwise locks a free
 * one of the same lot; either way avaliar decides whether that row suits the station and the half
 * being saved. The caller stores the returned identifier in its record and then calls the update,
 * which finds the weight class and returns it for the nomenclature search. The row locks last
 * until the transaction ends, so linking, updating and saving the record belong in one
 * transaction.
 */
#include "station/save/VinculoPesagem.h"

#include "data/Query.h"

namespace {
// A missing weight counts as 0, which the tests for a weight above 0 read as not weighed.
double peso(const QVariant& value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}
} // namespace

namespace {
// Shared by both searches so that avaliar can read either result by the same names; a column it
// needs has to be added here. COALESCE covers a weighing whose station has no scale parameters,
// which then counts as not DIF.
const QString kColunas = QStringLiteral("SELECT C.ID_CARCACA_PESAGEM,\n"
                                        "       C.ID_CLASSIFICACAO_PESAGEM,\n"
                                        "       C.NOME_TERMINAL,\n"
                                        "       C.PESO1,\n"
                                        "       C.PESO2,\n"
                                        "       COALESCE(P.TERMINAL_DIF,0) TERMINAL_DIF,\n"
                                        "       C.ID_ENDERECO_ALMOXARIFADO,\n"
                                        "       C.ID_ENDERECO_ALMOXARIFADO_B\n");
} // namespace

VinculoPesagem::Vinculo VinculoPesagem::VinculaPesagem(Connection& connection, const Entrada& entrada)
{
    // A record keeps the weighing it holds, whichever half is saved and however often it is
    // reversed and read again: taking another would leave this one classified without its
    // carcass and free it for the next carcass, swapping their weights. The record's lock
    // orders the stations saving its halves, so this lock waits only on a short save.
    if (entrada.idCarcacaPesagemRegistro != 0) {
        // The LEFT JOIN keeps the record's own weighing even when its station has no row in the
        // scale parameters. The lock names C alone, since PostgreSQL does not lock the nullable
        // side of an outer join. There is no SKIP LOCKED: skipping a busy row here would send the
        // record on to another carcass's weighing.
        Query propria(connection,
                      kColunas + QStringLiteral("  FROM KOLMA_PEC.CARCACA_PESAGEM C\n"
                                                "  LEFT JOIN KOLMA_PCP.PARAMETRO_BALANCA P\n"
                                                "    ON P.ESTACAO        = C.NOME_TERMINAL\n"
                                                "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                                " WHERE C.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM\n"
                                                "   FOR NO KEY UPDATE OF C"));
        propria.bind(QStringLiteral("CODIGO_EMPRESA"), entrada.codigoEmpresa);
        propria.bind(QStringLiteral("ID_CARCACA_PESAGEM"), entrada.idCarcacaPesagemRegistro);
        propria.exec();
        // A refusal by avaliar is returned as it is; the search for a free weighing starts only
        // when the row no longer exists.
        if (propria.next())
            return avaliar(propria, entrada);
        // The weighing row is gone: the record takes a free one as if it held none.
    }

    // Any other record takes only a weighing no record holds (on a per-half plant the half A of
    // another carcass holds it as much as a whole carcass does).
    // Stations saving carcasses of one lot at once each lock the weighing they take and skip the
    // ones others hold, so no two take the same one and none waits for another.
    const QString sql =
        kColunas + QStringLiteral("  FROM KOLMA_PEC.CARCACA_PESAGEM C,\n"
                                  "       KOLMA_PCP.PARAMETRO_BALANCA P\n"
                                  " WHERE C.ID_LOTE_ABATE  = :ID_LOTE_ABATE\n"
                                  "   AND C.NOME_TERMINAL  = P.ESTACAO\n"
                                  "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                  "   AND COALESCE(C.LOCAL_PESAGEM_DIF, 'A') NOT IN ('D', 'B' )\n"
                                  "   AND EXISTS (SELECT 1\n"
                                  "                 FROM KOLMA_PCP.PARAMETRO_BALANCA P1\n"
                                  "                WHERE P1.ESTACAO        = :NOME_COMPUTADOR\n"
                                  "                  AND P1.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                  "                  AND P1.TERMINAL_DIF   = P.TERMINAL_DIF)\n"
                                  "   AND NOT EXISTS (SELECT 1\n"
                                  "                     FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                                  "                    WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM)\n"
                                  " ORDER BY C.ID_CARCACA_PESAGEM\n"
                                  " LIMIT 1\n"
                                  "   FOR NO KEY UPDATE OF C SKIP LOCKED");
    // The lock is taken after the statement's snapshot: a station that linked the weighing and
    // committed in between is only seen by a new statement, which then also skips it.
    const QString sqlTomada = QStringLiteral("SELECT 1\n"
                                             "  FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                                             " WHERE R.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM\n"
                                             " LIMIT 1");
    // Candidates are weighings of the lot from scales with the same TERMINAL_DIF as this station,
    // and the lowest identifier is taken first. A null LOCAL_PESAGEM_DIF is read as 'A' and so
    // stays in, while 'D' and 'B' are left out.
    Query query(connection, sql);
    query.bind(QStringLiteral("ID_LOTE_ABATE"), entrada.idLoteAbate);
    query.bind(QStringLiteral("CODIGO_EMPRESA"), entrada.codigoEmpresa);
    query.bind(QStringLiteral("NOME_COMPUTADOR"), entrada.estacao);
    bool achou = false;
    // Say station 1 links weighing 101 and commits just after this station's search began: the
    // search may still return 101, the check finds its record, and the next pass returns 102. This
    // relies on each statement seeing the latest commits, as under READ COMMITTED; with one
    // snapshot for the whole transaction the check would miss the new link. The loop ends when a
    // row passes the check or none is left.
    for (;;) {
        query.exec();
        achou = query.next();
        if (!achou)
            break;
        // A separate Query, so that query stays on the locked row, which avaliar reads after the
        // loop.
        Query tomada(connection, sqlTomada);
        tomada.bind(QStringLiteral("ID_CARCACA_PESAGEM"), query.value(QStringLiteral("ID_CARCACA_PESAGEM")));
        tomada.exec();
        if (!tomada.next())
            break;
    }

    if (!achou) {
        Vinculo vinculo;
        // Only mode 2 requires a weighing. In the other modes the result goes back without a
        // message or an identifier, and the record is saved unlinked.
        if (entrada.modoClassificacaoFinal == 2) {
            vinculo.resultado = Resultado::RecusaSemPesagem;
            vinculo.mensagem = mensagemSemPesagem();
        }
        return vinculo;
    }
    return avaliar(query, entrada);
}

// Expects query to be on a row already. The tests run in order and the first that fails decides
// the message; a refused result carries no identifier, so the caller has nothing to store.
VinculoPesagem::Vinculo VinculoPesagem::avaliar(Query& query, const Entrada& entrada)
{
    Vinculo vinculo;
    // A weighing made at a DIF terminal can be linked only from that same terminal; the names are
    // compared exactly, including case.
    if (query.value(QStringLiteral("TERMINAL_DIF")).toInt() == 1 &&
        query.value(QStringLiteral("NOME_TERMINAL")).toString() != entrada.estacao) {
        vinculo.resultado = Resultado::RecusaDIF;
        vinculo.mensagem = mensagemDIF();
        return vinculo;
    }
    const double peso1 = peso(query.value(QStringLiteral("PESO1")));
    const double peso2 = peso(query.value(QStringLiteral("PESO2")));
    // Each half needs its own weight and "AB" needs both. With PESO1 at 120 and PESO2 at 0, "A"
    // passes while "B" and "AB" are refused. Any other value of banda is refused as well.
    const bool pesado = (entrada.banda == QLatin1String("AB") && peso1 > 0 && peso2 > 0) ||
                        (entrada.banda == QLatin1String("A") && peso1 > 0) ||
                        (entrada.banda == QLatin1String("B") && peso2 > 0);
    if (!pesado) {
        vinculo.resultado = Resultado::RecusaSegundaBanda;
        vinculo.mensagem = mensagemSegundaBanda();
        return vinculo;
    }
    vinculo.resultado = Resultado::Vinculado;
    vinculo.idCarcacaPesagem = query.value(QStringLiteral("ID_CARCACA_PESAGEM"));
    // The class the weighing already had, 0 when null; the caller uses it until the update finds a
    // newer one.
    vinculo.idClassificacaoPesagem = query.value(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).toInt();
    vinculo.idEnderecoAlmoxarifado = query.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    vinculo.idEnderecoAlmoxarifadoB = query.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"));
    return vinculo;
}

// Finds the class for the total weight, writes the classification to the weighing, and returns the
// class, or 0 when none fits.
int VinculoPesagem::AtualizaPesagem(Connection& connection, const Classificacao& dados, int codigoEmpresa)
{
    // The weighing's total and its weight class in one round trip: no class without a total.
    Query busca(connection, QStringLiteral(" Select c.id_classificacao_pesagem\n"
                                           "   from kolma_pec.classificacao_pesagem c,\n"
                                           "        (Select p.peso1+p.peso2 peso_total\n"
                                           "           from kolma_pec.carcaca_pesagem p\n"
                                           "          where p.id_carcaca_pesagem = :id_carcaca_pesagem) t\n"
                                           "  where t.peso_total > 0\n"
                                           "    and t.peso_total between c.peso_inicial and c.peso_final\n"
                                           "    and c.ativo = 1\n"
                                           "    and c.id_especie_gado = :id_especie_gado\n"
                                           "    and c.codigo_empresa = :codigo_empresa"));
    // With 120.5 and 118 the total is 238.5, which falls in a class of 230 to 240; both ends
    // belong to the class. If either weight is null the sum is null too, and no class is found.
    busca.bind(QStringLiteral("id_carcaca_pesagem"), dados.idCarcacaPesagem);
    busca.bind(QStringLiteral("id_especie_gado"), dados.idEspecie);
    busca.bind(QStringLiteral("codigo_empresa"), codigoEmpresa);
    const QVariant found = busca.scalar();
    // 0 stands for no class, both in the update below and for the caller.
    const int classe = found.isNull() ? 0 : found.toInt();

    const bool bandaB = dados.banda == QLatin1String("B");
    // The CASE expressions let one statement serve every half: the destination and address of half
    // A change only for 'A' or 'AB', and the values bound for half B are used only for 'B'. A
    // class or warehouse code of 0 keeps the stored one, so an unknown value does not erase a
    // known one.
    Query update(
        connection,
        QStringLiteral(
            "UPDATE kolma_pec.carcaca_pesagem\n"
            "   SET ID_ESPECIE_GADO           = :ID_ESPECIE_GADO,\n"
            "       ID_TIPIFICACAO_GADO       = CASE :BANDA WHEN 'A' THEN :ID_TIPIFICACAO_GADO WHEN 'AB' "
            "THEN "
            ":ID_TIPIFICACAO_GADO ELSE ID_TIPIFICACAO_GADO END,\n"
            "       ID_TIPIFICACAO_CARCACA    = :ID_TIPIFICACAO_CARCACA,\n"
            "       ID_QUALIDADE_CARCACA      = :ID_QUALIDADE_CARCACA,\n"
            "       ID_ENDERECO_ALMOXARIFADO  = CASE :BANDA WHEN 'A' THEN :ID_ENDERECO_ALMOXARIFADO WHEN "
            "'AB' "
            "THEN :ID_ENDERECO_ALMOXARIFADO ELSE ID_ENDERECO_ALMOXARIFADO END,\n"
            "       ID_CLASSIFICACAO_PESAGEM  = CASE :ID_CLASSIFICACAO WHEN 0 THEN ID_CLASSIFICACAO_PESAGEM "
            "ELSE :ID_CLASSIFICACAO END,\n"
            "       CODIGO_ALMOXARIFADO       = CASE :CODIGO_ALMOXARIFADO WHEN 0 THEN CODIGO_ALMOXARIFADO "
            "ELSE :CODIGO_ALMOXARIFADO END,\n"
            "       ID_IDADE                  = :ID_IDADE,\n"
            "       ID_ENDERECO_ALMOXARIFADO_B  = CASE :BANDA WHEN 'B' THEN :ID_ENDERECO_ALMOXARIFADO_B ELSE "
            "ID_ENDERECO_ALMOXARIFADO END,\n"
            "       ID_TIPIFICACAO_GADO_B       = CASE :BANDA WHEN 'B' THEN :ID_TIPIFICACAO_GADO_B ELSE "
            "ID_TIPIFICACAO_GADO END\n"
            " WHERE id_carcaca_pesagem = :id_carcaca_pesagem"));
    // BANDA picks the CASE branches, so it has to agree with bandaB, which picks the values bound
    // below.
    update.bind(QStringLiteral("BANDA"), dados.banda);
    update.bind(QStringLiteral("ID_ESPECIE_GADO"), dados.idEspecie);
    update.bind(QStringLiteral("ID_TIPIFICACAO_CARCACA"), dados.idTipificacaoCarcaca);
    // The weighing has a single quality column for both halves, so it holds the quality of the
    // half saved last.
    update.bind(QStringLiteral("ID_QUALIDADE_CARCACA"), bandaB ? dados.idQualidadeB : dados.idQualidade);
    // Half B without an address leaves the weighing's address empty, as the record's is.
    update.bind(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"),
                bandaB ? dados.idEnderecoAlmoxarifadoB : QVariant(0));
    // The 0 bound for the half not being saved only fills the parameter: its CASE branch is not
    // taken, so it does not reach the row.
    update.bind(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"),
                bandaB ? QVariant(0) : dados.idEnderecoAlmoxarifado);
    update.bind(QStringLiteral("ID_TIPIFICACAO_GADO_B"), bandaB ? dados.idTipificacaoB : QVariant(0));
    update.bind(QStringLiteral("ID_TIPIFICACAO_GADO"), bandaB ? QVariant(0) : dados.idTipificacao);
    update.bind(QStringLiteral("ID_CLASSIFICACAO"), classe);
    update.bind(QStringLiteral("CODIGO_ALMOXARIFADO"), dados.codigoAlmoxarifado);
    update.bind(QStringLiteral("ID_IDADE"), dados.idIdade);
    update.bind(QStringLiteral("id_carcaca_pesagem"), dados.idCarcacaPesagem);
    update.exec();
    return classe;
}

// Looks up the nomenclature by exact match on all five keys. The caller takes a null result as no
// nomenclature and leaves the record's column unchanged.
QVariant VinculoPesagem::BuscaNomenclatura(Connection& connection, int codigoEmpresa,
                                           const QVariant& idEspecie, const QVariant& idIdade,
                                           const QVariant& idQualidade, int idClassificacaoPesagem)
{
    Query query(connection, QStringLiteral("select id_nomenclatura_abate\n"
                                           "  from kolma_pec.nomenclatura_abate\n"
                                           " where codigo_empresa = :codigo_empresa\n"
                                           "   and id_especie_gado = :id_especie_gado\n"
                                           "   and id_idade = :id_idade\n"
                                           "   and id_qualidade_carcaca = :id_qualidade_carcaca\n"
                                           "   and id_classificacao_pesagem = :id_classificacao_pesagem"));
    query.bind(QStringLiteral("codigo_empresa"), codigoEmpresa);
    // A null species, age or quality makes its comparison unknown, so the search finds nothing
    // rather than ignoring that key.
    query.bind(QStringLiteral("id_especie_gado"), idEspecie);
    query.bind(QStringLiteral("id_idade"), idIdade);
    query.bind(QStringLiteral("id_qualidade_carcaca"), idQualidade);
    // The class goes in as it is, including 0 for a carcass without one; it is not treated as a
    // wildcard.
    query.bind(QStringLiteral("id_classificacao_pesagem"), idClassificacaoPesagem);
    return query.scalar();
}
