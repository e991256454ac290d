/*
 * Decides whether a half carcass may be stored at a warehouse address, and supplies the address
 * list and chamber panel for the screen. The F_Valida methods read the database, tell the operator
 * through m_tela and return false on a refusal. reservar applies the position and mixing rules
 * again under a chamber lock, adds the capacity rule, and returns the refusal instead of showing
 * it. It needs an open transaction in which the half's row is already written, because its counts
 * discount that row. Both paths share regraPosicao and recusaMistura, so they refuse for the same
 * reasons in the same words.
 */
#include "addressing/Enderecamento.h"

#include "addressing/TelaEnderecamento.h"
#include "data/AppError.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"

#include <cmath>

namespace {
const QString kIdEndereco = QStringLiteral("ID_ENDERECO_ALMOXARIFADO");

// Formats a count for a message without a needless fraction: 12.0 becomes "12" and 2.5 stays
// "2.5". A null value converts to 0 and prints as "0".
QString numeroSimples(const QVariant& v)
{
    const double d = v.toDouble();
    if (d == std::floor(d))
        return QString::number(static_cast<long long>(d));
    return QString::number(d, 'g', 12);
}
} // namespace

// The two data sets receive their statements here and their parameters later, with each abrir
// call, so the same statement is reopened for another day or address.
Enderecamento::Enderecamento(Connection& connection, TelaEnderecamento& tela, QObject* parent)
    : QObject(parent), Q_Endereco(QStringLiteral("Q_Endereco"), sqlEndereco(), this),
      Q_Camara(QStringLiteral("Q_Camara"), sqlCamara(), this), m_connection(connection), m_tela(tela)
{
}

QString Enderecamento::mensagemCapacidadeEsgotada()
{
    return QStringLiteral("Capacidade da Câmara Esgotada! ");
}

QString Enderecamento::mensagemCamaraEmUso()
{
    return QStringLiteral("Atenção! Outra estação está gravando nesta câmara. Nada foi gravado: "
                          "leia a etiqueta novamente.");
}

// The list ends with a total order (the storage order alone leaves the addresses of a chamber
// tied, and the first row is the default address).
QString Enderecamento::sqlEndereco()
{
    // Each address contributes one row (capacity, 0) and a row (0, 1) for each record stored there
    // on the day, so the grouped sums set capacity against use. With a capacity of 80, 79 records
    // keep the address in the list and 80 remove it; a null capacity removes it too. The outer
    // WHERE then keeps chambers whose latest opening on a date other than the day is released, and
    // chambers that have no such opening.
    return QStringLiteral(
        "select x.*\n"
        "  from (select t.id_camara, t.id_endereco_almoxarifado, t.descricao, t.codigo_almoxarifado, "
        "t.sequencia_armazenagem,\n"
        "               sum(t.capacidade) capacidade, sum(t.enderecado) enderecado\n"
        "          from (SELECT E.ID_ENDERECO_ALMOXARIFADO, E.DESCRICAO, E.ID_CAMARA, "
        "E.CODIGO_ALMOXARIFADO,\n"
        "                       CAMARA.SEQUENCIA_ARMAZENAGEM, camara.capacidade, 0 enderecado\n"
        "                  FROM KOLMA_MAT.ENDERECO_ALMOXARIFADO E, KOLMA_MAT.ALMOXARIFADO A, "
        "KOLMA_MAT.CAMARA CAMARA\n"
        "                 WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO\n"
        "                   AND CAMARA.ID_CAMARA = E.ID_CAMARA\n"
        "                   AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "                   and e.ativo = 1\n"
        "                   and camara.ativo = 1\n"
        "                union all\n"
        "                SELECT E.ID_ENDERECO_ALMOXARIFADO, E.DESCRICAO, E.ID_CAMARA, "
        "E.CODIGO_ALMOXARIFADO,\n"
        "                       CAMARA.SEQUENCIA_ARMAZENAGEM, 0 capacodade, 1 enderecado\n"
        "                  FROM KOLMA_MAT.ENDERECO_ALMOXARIFADO E, KOLMA_MAT.ALMOXARIFADO A, "
        "KOLMA_MAT.CAMARA CAMARA,\n"
        "                       KOLMA_PEC.REGISTRO_ABATE RA\n"
        "                 WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO\n"
        "                   AND CAMARA.ID_CAMARA = E.ID_CAMARA\n"
        "                   AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "                   AND RA.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO\n"
        "                   and ra.data_abate = :data_abate\n"
        "                   AND E.ATIVO = 1\n"
        "                   AND CAMARA.ATIVO = 1) t\n"
        "         group by t.id_camara, t.id_endereco_almoxarifado, t.descricao, t.codigo_almoxarifado, "
        "t.sequencia_armazenagem\n"
        "        having sum(t.capacidade) > sum(t.enderecado)\n"
        "         order by t.sequencia_armazenagem) x\n"
        " where ((EXISTS (SELECT 1 FROM KOLMA_PEC.HISTORICO_ABERTURA_CAMARA C\n"
        "                  WHERE c.id_camara = x.id_camara\n"
        "                    and c.liberada = 1\n"
        "                    and c.data_abate = (select max(c2.data_abate) from "
        "KOLMA_PEC.HISTORICO_ABERTURA_CAMARA C2\n"
        "                                         WHERE x.id_camara = c2.id_camara and c2.data_abate <> "
        ":DATA_ABATE)))\n"
        "     OR NOT EXISTS (SELECT 1 FROM KOLMA_PEC.HISTORICO_ABERTURA_CAMARA C\n"
        "                     WHERE c.id_camara = x.id_camara AND C.DATA_ABATE <> :DATA_ABATE))\n"
        " order by x.sequencia_armazenagem, x.descricao, x.id_endereco_almoxarifado");
}

QString Enderecamento::sqlCamara()
{
    // Use is counted over all addresses of the chamber, not just the one passed in. B halves count
    // only when halves are stored apart, and the total is then divided by 2: with capacity 100,
    // 120 A halves and 79 B halves make 99.5 and leave 0.5. The numeric cast keeps that half,
    // which an integer division would drop and capacidadeEsgotada relies on.
    return QStringLiteral(
        "SELECT x.*, x.capacidade - enderecado restante\n"
        "  FROM (SELECT ca.numero_camara || ' - ' || ca.descricao camara, ca.capacidade,\n"
        "               (coalesce((select count(1) from kolma_pec.registro_abate r, "
        "kolma_mat.endereco_almoxarifado er\n"
        "                      where R.ID_ENDERECO_ALMOXARIFADO = ER.ID_ENDERECO_ALMOXARIFADO\n"
        "                        and er.id_camara = e.id_camara and r.data_abate = :data_abate), 0) +\n"
        "                coalesce((select count(1) from kolma_pec.registro_abate r, "
        "kolma_mat.endereco_almoxarifado er\n"
        "                      where R.ID_ENDERECO_ALMOXARIFADO_B = ER.ID_ENDERECO_ALMOXARIFADO\n"
        "                        and er.id_camara = e.id_camara and r.data_abate = :data_abate\n"
        "                        and :utiliza_desclassificacao_banda = 1), 0))::numeric\n"
        "               / CASE :utiliza_desclassificacao_banda WHEN 1 THEN 2 ELSE 1 END enderecado\n"
        "          FROM kolma_mat.endereco_almoxarifado e, kolma_mat.camara ca\n"
        "         WHERE e.id_camara = ca.id_camara\n"
        "           AND e.id_endereco_almoxarifado = :id_endereco_almoxarifado) x");
}

QString Enderecamento::sqlEnderecoBloqueado()
{
    // Gives the newest block of an address that is blocked now. Both conditions matter: situacao =
    // 'B' ignores old blocks of an address since freed, and h.tipo = 'B' ignores history entries
    // of other types. The inner joins mean a row needs both a history entry and its reason.
    return QStringLiteral(
        "select tmp.descricao, tmp.motivo_bloqueio, tmp.data, tmp.tipo\n"
        "  from (select mb.descricao, h.tipo, h.data, h.usuario, h.observacao motivo_bloqueio\n"
        "          from kolma_mat.endereco_almoxarifado e\n"
        "         inner join kolma_mat.historico_bloqueio_endereco h on e.id_endereco_almoxarifado = "
        "h.id_endereco_almoxarifado\n"
        "         inner join kolma_mat.motivo_bloqueio_endereco mb on h.id_motivo_bloqueio_endereco = "
        "mb.id_motivo_bloqueio_endereco\n"
        "         where h.tipo = 'B'\n"
        "           and e.situacao = 'B'\n"
        "           and e.id_endereco_almoxarifado = :id_endereco_almoxarifado\n"
        "         order by data desc) tmp\n"
        " LIMIT 1");
}

namespace {
// The position statement; semAMetade leaves out what the half being stored (:ID_REGISTRO_ABATE,
// :BANDA) adds to the counts once its row is written.
QString sqlPosicao(bool semAMetade)
{
    // The half being stored is matched by record and by side, so the other half of the same record
    // still counts. This fragment drops it from the A-side counts, and only when the side being
    // stored is not B.
    const QString semA =
        semAMetade ? QStringLiteral(" AND NOT (ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND :BANDA <> 'B')")
                   : QString();
    // Counterpart for the B-side count: it takes effect only when the half being stored is B.
    const QString semB =
        semAMetade ? QStringLiteral(" AND NOT (ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND :BANDA = 'B')")
                   : QString();
    // MODO_CLASSIFICACAO_FINAL switches between two ways of counting. When it is not 0, records
    // are counted through their weighing label, limited to the last 30 days and to those not yet
    // released for exit. When it is 0, classified records without a weighing are counted on each
    // side, halved where halves are stored apart, and truncated: 3 A halves and 2 B halves give 5
    // / 2 = 2.5, so 2. The replace() qualifies the column with R because this count joins a second
    // source; the parameter keeps its name since no "=" follows it.
    return QStringLiteral(
               "SELECT X.*, X.NUMERO_POSICOES - (X.QUANTIDADE_ENDERECADA + X.QTDE_ENDERECADA) "
               "NUMERO_POSICOES_DISPONIVEL\n"
               "  FROM (SELECT E.ID_CAMARA, E.DESCRICAO, E.BUSCA, E.ALOCADO, E.TIPO_ENDERECO, "
               "E.CODIGO_ALMOXARIFADO, "
               "E.NUMERO_POSICOES,\n"
               "               (SELECT COUNT(1)\n"
               "                  FROM KOLMA_PEC.REGISTRO_ABATE R\n"
               "                  LEFT JOIN KOLMA.V_POSICAO_ETIQUETA P ON R.ID_CARCACA_PESAGEM = P.ID\n"
               "                 WHERE R.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO\n"
               "                   AND COALESCE(P.TIPO,'G') = 'G'\n"
               "                   AND P.DATA_ABATE >= (CURRENT_DATE - 30)\n"
               "                   AND COALESCE(P.LIBERADO_SAIDA,0) = 0\n"
               "                   AND :MODO_CLASSIFICACAO_FINAL <> 0") +
           QString(semA).replace(QStringLiteral("ID_REGISTRO_ABATE ="),
                                 QStringLiteral("R.ID_REGISTRO_ABATE =")) +
           QStringLiteral(
               ") QUANTIDADE_ENDERECADA,\n"
               "               TRUNC((COALESCE((SELECT COUNT(1) FROM KOLMA_PEC.REGISTRO_ABATE\n"
               "                            WHERE ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO\n"
               "                              AND CLASSIFICADO = 1\n"
               "                              AND ID_CARCACA_PESAGEM IS NULL\n"
               "                              AND :MODO_CLASSIFICACAO_FINAL = 0") +
           semA +
           QStringLiteral(
               "),0) +\n"
               "                      COALESCE((SELECT COUNT(1) FROM KOLMA_PEC.REGISTRO_ABATE\n"
               "                            WHERE ID_ENDERECO_ALMOXARIFADO_B = E.ID_ENDERECO_ALMOXARIFADO\n"
               "                              AND CLASSIFICADO = 1\n"
               "                              AND ID_CARCACA_PESAGEM IS NULL\n"
               "                              AND :UTILIZA_DESCLASSIFICACAO_BANDA = 1\n"
               "                              AND :MODO_CLASSIFICACAO_FINAL = 0") +
           semB +
           QStringLiteral(
               "),0)\n"
               "                     )::numeric / CASE :UTILIZA_DESCLASSIFICACAO_BANDA WHEN 1 THEN 2 ELSE 1 "
               "END) "
               "QTDE_ENDERECADA,\n"
               "               COALESCE(E.MODO_ARMAZENAGEM,'C') MODO_ARMAZENAGEM,\n"
               "               COALESCE(E.PERMITE_MISTURAR_PRODUTOS,1) PERMITE_MISTURAR_PRODUTOS\n"
               "          FROM KOLMA_MAT.ENDERECO_ALMOXARIFADO E\n"
               "         WHERE E.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO\n"
               "           AND E.ATIVO = 1) X");
}
} // namespace

QString Enderecamento::sqlPosicaoEndereco()
{
    // For checks made before the half is written, when every stored piece counts as occupation.
    return sqlPosicao(false);
}

QString Enderecamento::sqlPosicaoOutrasPecas()
{
    // Needs ID_REGISTRO_ABATE and BANDA bound as well, which the plain statement does not contain.
    return sqlPosicao(true);
}

QString Enderecamento::sqlProdutoEspecie()
{
    // The left join keeps the species row when no product is linked, turning the missing product
    // into 0. This lets recusaProdutoEspecie tell a species without a product from a species that
    // does not exist.
    return QStringLiteral(
        "SELECT COALESCE(PR.SEQUENCIAL_PRODUTO,0) SEQUENCIAL_PRODUTO, EG.ID_ESPECIE_GADO||' - "
        "'||EG.DESCRICAO "
        "DESCRICAO_ESPECIE_GADO\n"
        "  FROM KOLMA_PEC.ESPECIE_GADO EG\n"
        "  LEFT JOIN KOLMA_VEN.PRODUTO PR ON EG.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO\n"
        " WHERE EG.ID_ESPECIE_GADO = :ID_ESPECIE_GADO");
}

// Lists the products at an address that differ from the product of the species being read; a
// returned row is a reason to refuse. Four blocks gather the stored pieces from different places,
// and each is assembled as selecao, a table list, its own WHERE, then comum.
QString Enderecamento::sqlMisturaProdutos()
{
    // The product of the species being read is repeated on each row so that the outer query can
    // compare against it. It falls back to 0 when the species has no product, which makes any
    // stored product count as different.
    const QString selecao = QStringLiteral(
        "SELECT PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO, COUNT(1) QUANTIDADE_ENDERECADA,\n"
        "       COALESCE((SELECT P.SEQUENCIAL_PRODUTO FROM KOLMA_PEC.ESPECIE_GADO G, KOLMA_VEN.PRODUTO P\n"
        "                  WHERE P.SEQUENCIAL_PRODUTO = G.SEQUENCIAL_PRODUTO AND G.ID_ESPECIE_GADO = "
        ":ID_ESPECIE_GADO),0)\n"
        "       SEQUENCIAL_PRODUTO_LEITURA\n");
    // Has to come last in a block, because it continues the WHERE and closes with the GROUP BY.
    // PERMITE_MISTURAR_PRODUTOS = 0 stands here, so an address that allows mixing, or has null
    // there, yields no rows from any block. The join on CODIGO_EMPRESA picks the parameters of the
    // company that owns the lot's purchase order.
    const QString comum =
        QStringLiteral("   AND EA.ATIVO = 1\n"
                       "   AND EA.PERMITE_MISTURAR_PRODUTOS = 0\n"
                       "   AND EA.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO\n"
                       "   AND PR.SEQUENCIAL_PRODUTO = EG.SEQUENCIAL_PRODUTO\n"
                       "   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
                       "   AND L.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
                       "   AND O.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
                       " GROUP BY PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO\n");
    const QString tabelas = QStringLiteral(
        "  FROM KOLMA_MAT.ENDERECO_ALMOXARIFADO EA, KOLMA_PEC.REGISTRO_ABATE R, KOLMA_PEC.LOTE_ABATE L,\n"
        "       KOLMA_PEC.ORDEM_COMPRA_GADO O, KOLMA_PEC.PARAMETROS P, KOLMA_PEC.ESPECIE_GADO EG, "
        "KOLMA_VEN.PRODUTO PR\n");
    // Used by the blocks that take species and address from the weighing instead of the slaughter
    // record. Their conditions on CP discard records without a weighing, despite the left join.
    const QString tabelasPesagem = QStringLiteral(
        "  FROM KOLMA_MAT.ENDERECO_ALMOXARIFADO EA,\n"
        "       KOLMA_PEC.REGISTRO_ABATE R LEFT JOIN KOLMA_PEC.CARCACA_PESAGEM CP ON R.ID_CARCACA_PESAGEM = "
        "CP.ID_CARCACA_PESAGEM,\n"
        "       KOLMA_PEC.LOTE_ABATE L, KOLMA_PEC.ORDEM_COMPRA_GADO O, KOLMA_PEC.PARAMETROS P, "
        "KOLMA_PEC.ESPECIE_GADO EG,\n"
        "       KOLMA_VEN.PRODUTO PR\n");
    // Records not yet weighed, for companies that do not store the halves apart. Species and
    // address come from the slaughter record itself.
    const QString bloco1 = selecao + tabelas +
                           QStringLiteral(" WHERE EG.ID_ESPECIE_GADO = R.ID_ESPECIE\n"
                                          "   AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 0\n"
                                          "   AND R.ID_CARCACA_PESAGEM IS NULL\n"
                                          "   AND R.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO\n"
                                          "   AND R.CLASSIFICADO = 1\n") +
                           comum;
    // Also limited to classified records without a weighing, but with no condition on how the
    // company stores its halves.
    const QString bloco2 =
        selecao + tabelas +
        QStringLiteral(
            " WHERE EG.ID_ESPECIE_GADO = R.ID_ESPECIE\n"
            "   AND NOT EXISTS (SELECT 1 FROM KOLMA_PEC.CARCACA_PESAGEM CP\n"
            "                    WHERE COALESCE(CP.PESO1,0) = 0\n"
            "                      AND CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM\n"
            "                      AND CP.ID_ESPECIE_GADO = EG.ID_ESPECIE_GADO\n"
            "                      AND CP.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO)\n"
            "   AND R.ID_CARCACA_PESAGEM IS NULL\n"
            "   AND R.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO\n"
            "   AND R.CLASSIFICADO = 1\n") +
        comum;
    // A halves where halves are stored apart: the weighing exists and names the address, but PESO1
    // is still null or 0.
    const QString bloco3 =
        selecao + tabelasPesagem +
        QStringLiteral(" WHERE EG.ID_ESPECIE_GADO = CP.ID_ESPECIE_GADO\n"
                       "   AND COALESCE(R.CLASSIFICADO, 0) = 1\n"
                       "   AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1\n"
                       "   AND COALESCE(CP.PESO1,0) = 0\n"
                       "   AND CP.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO\n") +
        comum;
    // The same for B halves, which have their own classification flag and their own weight: a
    // carcass with PESO1 filled and PESO2 empty appears here and not in the block before.
    const QString bloco4 =
        selecao + tabelasPesagem +
        QStringLiteral(" WHERE EG.ID_ESPECIE_GADO = CP.ID_ESPECIE_GADO\n"
                       "   AND COALESCE(R.CLASSIFICADO_BANDA_B, 0) = 1\n"
                       "   AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1\n"
                       "   AND COALESCE(CP.PESO2,0) = 0\n"
                       "   AND CP.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO\n") +
        comum;
    // UNION ALL does not add the blocks together, so a product found by two of them gives two
    // rows, each with its own count. The order puts the largest count first, and that is the row
    // recusaMistura reports; the product number settles ties.
    return QStringLiteral(
               "SELECT TMP.SEQUENCIAL_PRODUTO, TMP.CODIGO_PRODUTO, TMP.DESCRICAO, TMP.QUANTIDADE_ENDERECADA, "
               "TMP.SEQUENCIAL_PRODUTO_LEITURA\n  FROM (\n") +
           bloco1 + QStringLiteral("UNION ALL\n") + bloco2 + QStringLiteral("UNION ALL\n") + bloco3 +
           QStringLiteral("UNION ALL\n") + bloco4 +
           QStringLiteral(") TMP\n WHERE TMP.SEQUENCIAL_PRODUTO <> TMP.SEQUENCIAL_PRODUTO_LEITURA\n"
                          " ORDER BY TMP.QUANTIDADE_ENDERECADA DESC, TMP.SEQUENCIAL_PRODUTO");
}

// Keyed by the chamber in a space of its own; held until the transaction ends.
QString Enderecamento::sqlTravaCamara()
{
    // Two addresses of one chamber produce the same pair of keys, so stations saving to either of
    // them wait for each other, while other chambers stay free. An address id without a row takes
    // no lock.
    return QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('KOLMA_MAT.CAMARA'), E.ID_CAMARA)\n"
                          "  FROM KOLMA_MAT.ENDERECO_ALMOXARIFADO E\n"
                          " WHERE E.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO");
}

// --- Lists ------------------------------------------------------------------------------------

void Enderecamento::abrirEnderecos(int codigoEmpresa, const QDate& dataAbate)
{
    // The day serves two purposes in the statement: records of that day use up capacity, while
    // chamber openings of that same day are ignored when the release is judged.
    Q_Endereco.abrir(m_connection, {{QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa},
                                    {QStringLiteral("DATA_ABATE"), dataAbate}});
}

// Besides feeding the screen, this is how capacidadeEsgotada obtains its figures, so a capacity
// check also changes what the panel shows.
void Enderecamento::atualizarPainelCamara(const QVariant& idEndereco, const QDate& dataAbate,
                                          int utilizaDesclassificacaoBanda)
{
    // An empty address is bound as 0 and the panel is reopened all the same, so it does not go on
    // showing the chamber of the previous address.
    const bool vazio = idEndereco.isNull() || !idEndereco.isValid();
    Q_Camara.abrir(
        m_connection,
        {{QStringLiteral("id_endereco_almoxarifado"), vazio ? QVariant(0) : QVariant(idEndereco.toInt())},
         {QStringLiteral("data_abate"), dataAbate},
         {QStringLiteral("utiliza_desclassificacao_banda"), utilizaDesclassificacaoBanda}});
}

void Enderecamento::atualizarPainelCamaraAtual(const QDate& dataAbate, int utilizaDesclassificacaoBanda)
{
    // Without a current row in the address list the panel is left as it was.
    if (Q_Endereco.linhaAtual() >= 0)
        atualizarPainelCamara(enderecoAtual(), dataAbate, utilizaDesclassificacaoBanda);
}

QVariant Enderecamento::enderecoAtual() const
{
    return Q_Endereco.valor(kIdEndereco);
}

int Enderecamento::codigoAlmoxarifado() const
{
    // 0 stands for "no warehouse": it is returned when the list has no current row and also when
    // the stored code is null, zero or negative.
    if (Q_Endereco.linhaAtual() < 0)
        return 0;
    const int codigo = Q_Endereco.valor(QStringLiteral("CODIGO_ALMOXARIFADO")).toInt();
    return codigo > 0 ? codigo : 0;
}

// --- Checks -----------------------------------------------------------------------------------

bool Enderecamento::F_ValidaEnderecamentoBloqueado(const QVariant& idEndereco)
{
    // A null address converts to 0 and is looked up like any other id. The result is true when the
    // address may be used, which includes finding no row.
    Query q(m_connection, sqlEnderecoBloqueado());
    q.bind(QStringLiteral("id_endereco_almoxarifado"), idEndereco.toInt());
    q.exec();
    if (q.next() && q.value(QStringLiteral("TIPO")).toString() == QLatin1String("B")) {
        m_tela.avisoRotulo(
            QStringLiteral("Endereço não pode ser utilizado porque ele está bloqueado \rpelo Motivo: \"") +
            q.value(QStringLiteral("DESCRICAO")).toString() + QStringLiteral("\" !"));
        return false;
    }
    return true;
}

// Reads the figures that regraPosicao judges. With semAMetade the given half is left out of the
// counts, which is needed once its row is written; otherwise a single address would refuse the
// very piece just put there.
Enderecamento::Posicao Enderecamento::lerPosicao(const QVariant& idEndereco, int utilizaDesclassificacaoBanda,
                                                 int modoClassificacaoFinal,
                                                 const std::optional<Metade>& semAMetade)
{
    Query q(m_connection, semAMetade ? sqlPosicaoOutrasPecas() : sqlPosicaoEndereco());
    q.bind(QStringLiteral("ID_ENDERECO"), idEndereco.toInt());
    q.bind(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA"), utilizaDesclassificacaoBanda);
    q.bind(QStringLiteral("MODO_CLASSIFICACAO_FINAL"), modoClassificacaoFinal);
    // These parameters exist only in the statement that leaves the half out, so they are bound
    // under the same condition that chose it.
    if (semAMetade) {
        q.bind(QStringLiteral("ID_REGISTRO_ABATE"), semAMetade->idRegistroAbate);
        q.bind(QStringLiteral("BANDA"), semAMetade->banda);
    }
    q.exec();
    // An unknown or inactive address returns the defaults with encontrado unset. That differs from
    // an address found empty, whose occupation is 0.
    Posicao p;
    if (!q.next())
        return p;
    p.encontrado = true;
    p.descricao = q.value(QStringLiteral("DESCRICAO")).toString();
    p.tipoEndereco = q.value(QStringLiteral("TIPO_ENDERECO")).toString();
    p.alocado = q.value(QStringLiteral("ALOCADO")).toInt();
    p.numeroPosicoes = q.value(QStringLiteral("NUMERO_POSICOES"));
    // Only one of the two counts is ever non-zero (by MODO_CLASSIFICACAO_FINAL).
    p.ocupacao = q.value(QStringLiteral("QUANTIDADE_ENDERECADA")).toDouble() +
                 q.value(QStringLiteral("QTDE_ENDERECADA")).toDouble();
    // Kept as a QVariant because null has a meaning: an address without NUMERO_POSICOES has no
    // computable free count, and regraPosicao treats that as none free.
    p.disponivel = q.value(QStringLiteral("NUMERO_POSICOES_DISPONIVEL"));
    p.modoArmazenagem = q.value(QStringLiteral("MODO_ARMAZENAGEM")).toString();
    return p;
}

// Applies the rules to figures already read, without database or screen, so the check before
// saving and the one under the lock cannot drift apart. The first rule that fails decides the
// message. The painel flag tells F_ValidaPosicaoEndereco which kind of notice to use.
std::optional<Enderecamento::Recusa> Enderecamento::regraPosicao(const Posicao& p)
{
    // Must come first, since the other fields hold only defaults when nothing was found.
    if (!p.encontrado)
        return Recusa{QStringLiteral("Operação não permitida! Endereço não localizado ou não disponível!"),
                      true};
    // The statement turns a null storage mode into 'C', so an address without a configured mode
    // accepts pieces.
    if (p.modoArmazenagem != QLatin1String("C"))
        return Recusa{
            QStringLiteral(
                "Não é permitido endereçar Peças em Endereços configurados\r para Armazenar Pallets! "
                "Por favor, verifique!"),
            false};
    // Where halves are stored apart and the mode is 0, one stored half counts as 1 / 2, truncated
    // to 0, so a single address still takes a second half. Two halves count as 1 and the next one
    // is refused.
    if (p.tipoEndereco == QLatin1String("U") && p.ocupacao >= 1)
        return Recusa{QStringLiteral("Operação não permitida! O Endereço \"") + p.descricao +
                          QStringLiteral("\" é do tipo Único e já existe um Peças endereçado!"),
                      false};
    // Reached only when no piece is counted at the single address, so it covers an address marked
    // as allocated while still empty.
    if (p.alocado == 1 && p.tipoEndereco == QLatin1String("U"))
        return Recusa{QStringLiteral("Operação não permitida! Endereço já alocado!"), true};
    // Taken as an integer: a collective address without a position count has none free.
    if (p.tipoEndereco == QLatin1String("C") &&
        (p.disponivel.isNull() ? 0 : static_cast<long long>(std::trunc(p.disponivel.toDouble()))) < 1)
        return Recusa{QStringLiteral("Operação não permitida! O Endereço \"") + p.descricao +
                          QStringLiteral("\" é do tipo Coletivo com Capacidade para ") +
                          numeroSimples(p.numeroPosicoes) + QStringLiteral(" Peças, e já existem ") +
                          numeroSimples(p.ocupacao) + QStringLiteral(" Peças endereçadas!"),
                      false};
    // Address types other than 'U' and 'C' get this far without any limit on occupation.
    return std::nullopt;
}

bool Enderecamento::F_ValidaPosicaoEndereco(const QVariant& idEndereco, int utilizaDesclassificacaoBanda,
                                            int modoClassificacaoFinal)
{
    // No half is excluded here, so this belongs before the half is written; afterwards the half
    // would count against itself.
    const std::optional<Recusa> recusa =
        regraPosicao(lerPosicao(idEndereco, utilizaDesclassificacaoBanda, modoClassificacaoFinal));
    if (!recusa)
        return true;
    if (recusa->painel)
        m_tela.avisoPainel(recusa->texto);
    else
        m_tela.avisoRotulo(recusa->texto);
    return false;
}

// Returns a refusal only for a species that exists without a product. An id that matches no
// species gives no row and passes.
std::optional<Enderecamento::Recusa> Enderecamento::recusaProdutoEspecie(const QVariant& idEspecieGado)
{
    Query produto(m_connection, sqlProdutoEspecie());
    produto.bind(QStringLiteral("ID_ESPECIE_GADO"), idEspecieGado.toInt());
    produto.exec();
    if (produto.next() && produto.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toInt() == 0)
        return Recusa{QStringLiteral("Produto não parametrizado na Espécie de Gado ") +
                      produto.value(QStringLiteral("DESCRICAO_ESPECIE_GADO")).toString() +
                      QStringLiteral("\r") + QStringLiteral("! Por favor, verifique!")};
    return std::nullopt;
}

// Reports only the first row, the differing product with the highest count, even when several
// products are in the way.
std::optional<Enderecamento::Recusa> Enderecamento::recusaMistura(const QVariant& idEspecieGado,
                                                                  const QVariant& idEndereco)
{
    Query mistura(m_connection, sqlMisturaProdutos());
    mistura.bind(QStringLiteral("ID_ESPECIE_GADO"), idEspecieGado.toInt());
    mistura.bind(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), idEndereco.toInt());
    mistura.exec();
    if (mistura.next())
        return Recusa{QStringLiteral("Já existem ") +
                      mistura.value(QStringLiteral("QUANTIDADE_ENDERECADA")).toString() +
                      QStringLiteral(" Peças do Produto ") +
                      mistura.value(QStringLiteral("CODIGO_PRODUTO")).toString() + QStringLiteral(" - ") +
                      mistura.value(QStringLiteral("DESCRICAO")).toString() + QStringLiteral("\r") +
                      QStringLiteral("  endereçadas neste endereço, e não é permitido misturar Produtos! Por "
                                     "favor, verifique!")};
    return std::nullopt;
}

bool Enderecamento::F_ValidaEndereco(const QVariant& idEspecieGado, const QVariant& idEndereco)
{
    // The product link is checked first because the mixing statement compares against that
    // product. Without it the product would be 0, and the operator would be told about mixing
    // instead of the missing link.
    std::optional<Recusa> recusa = recusaProdutoEspecie(idEspecieGado);
    if (!recusa)
        recusa = recusaMistura(idEspecieGado, idEndereco);
    if (!recusa)
        return true;
    m_tela.avisoRotulo(recusa->texto);
    return false;
}

// --- Storing ----------------------------------------------------------------------------------

void Enderecamento::travarCamara(const QVariant& idEndereco)
{
    // The chamber is taken right before the commit, which ends this time-out with the transaction:
    // nothing after it waits for a lock.
    Query curta(m_connection, QStringLiteral("SET LOCAL lock_timeout = '%1ms'").arg(kEsperaCamaraMs));
    // SET LOCAL lasts only until the transaction ends, so the limit does not leak into later work
    // on the connection. It has to run before the lock statement, which could otherwise wait
    // indefinitely for another station.
    curta.exec();
    Query trava(m_connection, sqlTravaCamara());
    trava.bind(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), idEndereco.toInt());
    // Only a lock conflict, such as the time-out above, becomes the message for the operator;
    // other database errors go on unchanged. After either, PostgreSQL refuses further statements
    // in the transaction, so the caller has to roll back, which is also what makes the "nothing
    // was saved" text true.
    try {
        trava.exec();
    } catch (const DbError& erro) {
        if (erro.isLockConflict())
            throw AppError(mensagemCamaraEmUso());
        throw;
    }
}

// propria is what the half being stored already adds to the count, in carcasses, and is given back
// before judging. With capacity 100 and 100 in use including this piece, 0 + 1 = 1 and it fits;
// with 101 in use, -1 + 1 = 0 and the chamber was already full without it.
bool Enderecamento::capacidadeEsgotada(const QVariant& idEndereco, const QDate& dataAbate,
                                       int utilizaDesclassificacaoBanda, double propria)
{
    atualizarPainelCamara(idEndereco, dataAbate, utilizaDesclassificacaoBanda);
    const QVariant restante = Q_Camara.valor(QStringLiteral("RESTANTE"));
    // A null remainder, from a missing row or a chamber without a capacity, counts as not full.
    return !restante.isNull() && restante.toDouble() + propria <= 0;
}

// Final check before the commit. It returns the first refusal found, or nullopt when the half may
// stay, and leaves telling the operator and undoing the written row to the caller.
std::optional<Enderecamento::Recusa> Enderecamento::reservar(const Reservando& r)
{
    // Comes before all the reads below. If the counts were read first, two stations could both see
    // the last free place and both take it; the lock then holds until the transaction ends.
    travarCamara(r.idEndereco);
    if (r.validaPosicao) {
        // Passes the half so that its own row is left out of the occupation. The caller decides
        // through validaPosicao whether positions matter at all.
        std::optional<Recusa> posicao = regraPosicao(
            lerPosicao(r.idEndereco, r.utilizaDesclassificacaoBanda, r.modoClassificacaoFinal, r.metade));
        if (posicao)
            return posicao;
    }
    // The half's own row holds the species' product: only other products refuse.
    if (!r.idEspecieGado.isNull()) {
        if (std::optional<Recusa> mistura = recusaMistura(r.idEspecieGado, r.idEndereco))
            return mistura;
    }
    // A half counts as half a carcass where the halves are stored apart.
    const double propria = r.utilizaDesclassificacaoBanda == 1 ? 0.5 : 1.0;
    // Runs last and reopens the chamber panel, so after an earlier refusal the panel still shows
    // its previous figures.
    if (capacidadeEsgotada(r.idEndereco, r.dataAbate, r.utilizaDesclassificacaoBanda, propria))
        return Recusa{mensagemCapacidadeEsgotada(), false, true};
    return std::nullopt;
}
