/*
 * Takes one queued request to the ECOTRACE service in separate steps that share the same lookups.
 * confere goes as far as the query and keeps nothing, so a configuration problem surfaces as an
 * exception; prepara goes the same way and stores the JSON body and the identifier in the
 * EnvioPendente; envia hands that stored body to the client without querying the record again. The
 * request's tipo picks the SQL, the field mapping and the client operation. prepara has to run
 * before envia, which relies on corpo, identificador and semDados.
 */
#include "trace/EnvioEcoTrace.h"

#include "data/AppError.h"
#include "data/CachedDataSet.h"
#include "trace/DadosParaJSON.h"
#include "trace/MapeamentoDadosParaJSON.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXEcoTrace.h"
#include "trace/TFMXRecursosAPI.h"

namespace {
// Given to both TFMXAutenticacao and TFMXRecursosAPI, so that credentials and resource are looked
// up for the same integration.
const QString kEcoTrace = QStringLiteral("ECOTRACE");

bool classificacao(const EnvioPendente& e)
{
    return e.tipo == EnvioPendente::Tipo::Classificacao;
}
} // namespace

// Narrows to one half of one classified animal: the cross join doubles the record and :banda keeps
// one of the two. Order, rural property and supplier are inner joins, so a record lacking one of
// them gives no row, which prepara turns into semDados. With :dif at 1 the weight goes out as -1;
// otherwise it comes from the weighing, and is NULL when there is none.
QString EnvioEcoTrace::sqlEnviaClassificacaoAbate()
{
    // nr_sequencial_final is the lot's lowest classified sequence plus its head count minus 1: a
    // lot starting at 101 with 40 head ends at 140. The head count is summed in a grouped
    // subquery, so several pens do not multiply the animal's row. The bar code pads the record id
    // to 13 digits after the R: 4567 becomes R0000000004567.
    return QStringLiteral(
        "SELECT r.id_qualidade id_acabamento,\n"
        "       r.id_tipificacao_carcaca id_conformacao,\n"
        "       CASE WHEN EXISTS (SELECT 1\n"
        "                           FROM kolma_pec.registro_abate_ocorrencia o\n"
        "                          WHERE o.id_registro_abate = r.id_registro_abate\n"
        "                            AND CASE WHEN o.banda IN ('A', 'AB') THEN 1\n"
        "                                     WHEN o.banda = 'B' THEN 2 END = b.banda)\n"
        "            THEN 1 ELSE 0 END id_contusao,\n"
        "       r.data_abate,\n"
        "       r.id_tipificacao id_destino_abate,\n"
        "       CASE WHEN b.banda = 1 THEN r.procedencia_classfinal\n"
        "            ELSE COALESCE(r.procedencia_classfinal_b, r.procedencia_classfinal) END "
        "id_destino_mercado,\n"
        "       CASE WHEN r.sexo = 'F' THEN 'F'\n"
        "            WHEN UPPER(e.descricao) LIKE '%INT%' THEN 'MI'\n"
        "            ELSE 'MC' END st_genero_animal,\n"
        "       COALESCE(pr.cnpj_propriedade, fornecedor.cpf_cnpj) st_forn_cpf_cnpj,\n"
        "       lote.sequencia id_escala_abate,\n"
        "       oc.codigo_empresa id_empresa_abate,\n"
        "       COALESCE(pr.inscricao_produtor, fornecedor.rg_inscricao) st_forn_ie,\n"
        "       0 id_status_integracao,\n"
        "       b.banda nr_banda,\n"
        "       r.id_idade id_maturidade,\n"
        "       oc.id_ordem_compra_gado || '-' || lote.sequencia nr_lote_abate,\n"
        "       r.id_raca,\n"
        "       r.sequencia_abate nr_sequencial,\n"
        "       (SELECT MIN(c.sequencia_abate)\n"
        "          FROM kolma_pec.registro_abate c\n"
        "         WHERE c.id_lote_abate = r.id_lote_abate\n"
        "           AND c.classificado = 1) + lote.quantidade_cabecas - 1 nr_sequencial_final,\n"
        "       r.numero_brinco st_sisbov,\n"
        "       r.tag_rfid st_chip,\n"
        "       r.id_registro_abate,\n"
        "       r.id_lote_abate,\n"
        "       CASE WHEN CAST(:dif AS INTEGER) = 1 THEN 'S' ELSE 'N' END in_dif,\n"
        "       CASE WHEN CAST(:dif AS INTEGER) = 1 THEN -1\n"
        "            WHEN b.banda = 1 THEN cp.peso1 ELSE cp.peso2 END peso,\n"
        "       'R' || LPAD(CAST(r.id_registro_abate AS VARCHAR), 13, '0') cod_barra_ind\n"
        "  FROM kolma_pec.registro_abate r\n"
        "  JOIN kolma_pec.especie_gado e ON e.id_especie_gado = r.id_especie\n"
        "  JOIN (SELECT la.id_lote_abate, la.sequencia, la.numero_lote, la.id_ordem_compra_gado,\n"
        "               SUM(lc.quantidade) quantidade_cabecas\n"
        "          FROM kolma_pec.lote_abate la\n"
        "          JOIN kolma_pec.lote_abate_curral lc ON lc.id_lote_abate = la.id_lote_abate\n"
        "         WHERE la.id_lote_abate = CAST(:id_lote_abate_1 AS INTEGER)\n"
        "         GROUP BY la.id_lote_abate, la.sequencia, la.numero_lote, la.id_ordem_compra_gado) lote\n"
        "    ON TRUE\n"
        "  JOIN kolma_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = lote.id_ordem_compra_gado\n"
        "  JOIN kolma_pec.propriedade_rural pr ON pr.id_propriedade_rural = oc.id_propriedade_rural\n"
        "  JOIN kolma_ven.entidade fornecedor ON fornecedor.id_entidade = oc.id_entidade_proprietario\n"
        "  LEFT JOIN kolma_pec.carcaca_pesagem cp ON cp.id_carcaca_pesagem = r.id_carcaca_pesagem\n"
        "  CROSS JOIN (VALUES (1), (2)) b(banda)\n"
        " WHERE r.id_lote_abate = CAST(:id_lote_abate_2 AS INTEGER)\n"
        "   AND r.classificado = 1\n"
        "   AND r.id_registro_abate = CAST(:ID_REGISTRO_ABATE AS INTEGER)\n"
        "   AND b.banda = CAST(:banda AS INTEGER)\n"
        " ORDER BY b.banda");
}

// Has no filter on banda or classificado: it returns both halves of the record, half 1 first,
// whatever the classification. A record without a weighing keeps its rows, with PESO NULL.
// ID_LOTE_ECOTRACE has the form of nr_lote_abate above: order 5001 and lot sequence 3 give 5001-3.
QString EnvioEcoTrace::sqlEnviaPesoResgate()
{
    return QStringLiteral(
        "SELECT r.sequencia_abate SEQUENCIA,\n"
        "       lote.numero_lote NUMERO_LOTE,\n"
        "       b.banda CARCACA,\n"
        "       r.data_abate DATA_ABATE,\n"
        "       CASE WHEN b.banda = 1 THEN cp.peso1 ELSE cp.peso2 END PESO,\n"
        "       r.id_registro_abate ID_REGISTRO_ABATE,\n"
        "       oc.id_ordem_compra_gado || '-' || lote.sequencia ID_LOTE_ECOTRACE\n"
        "  FROM kolma_pec.registro_abate r\n"
        "  JOIN kolma_pec.especie_gado e ON e.id_especie_gado = r.id_especie\n"
        "  JOIN (SELECT la.id_lote_abate, la.sequencia, la.numero_lote, la.id_ordem_compra_gado,\n"
        "               SUM(lc.quantidade) quantidade_cabecas\n"
        "          FROM kolma_pec.lote_abate la\n"
        "          JOIN kolma_pec.lote_abate_curral lc ON lc.id_lote_abate = la.id_lote_abate\n"
        "         WHERE la.id_lote_abate = CAST(:id_lote_abate AS INTEGER)\n"
        "         GROUP BY la.id_lote_abate, la.sequencia, la.numero_lote, la.id_ordem_compra_gado) lote\n"
        "    ON TRUE\n"
        "  JOIN kolma_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = lote.id_ordem_compra_gado\n"
        "  JOIN kolma_ven.entidade fornecedor ON fornecedor.id_entidade = oc.id_entidade_proprietario\n"
        "  LEFT JOIN kolma_pec.carcaca_pesagem cp ON cp.id_carcaca_pesagem = r.id_carcaca_pesagem\n"
        "  CROSS JOIN (VALUES (1), (2)) b(banda)\n"
        " WHERE r.id_lote_abate = CAST(:id_lote_abate AS INTEGER)\n"
        "   AND r.id_registro_abate = CAST(:id_registro_abate AS INTEGER)\n"
        " ORDER BY b.banda");
}

QString EnvioEcoTrace::mensagemPortaInvalida(const QString& porta)
{
    return QStringLiteral("'%1' não é um valor inteiro válido (porta da URL da integração ECOTRACE).")
        .arg(porta);
}

int EnvioEcoTrace::portaInteira(const QString& porta)
{
    bool ok = false;
    const int valor = porta.trimmed().toInt(&ok);
    // Comparing with the trimmed text refuses surrounding spaces as well: "8080" gives 8080, while
    // " 8080", "80a" and an empty text throw.
    if (!ok || porta.trimmed() != porta)
        throw AppError(mensagemPortaInvalida(porta));
    return valor;
}

// An empty data set leaves the three places blank instead of reading a row that is not there. The
// three-argument arg() replaces all places in one pass, so a percent sign inside a value is not
// taken for a placeholder.
QString EnvioEcoTrace::identificadorClassificacao(const CachedDataSet& d)
{
    const bool linha = !d.isEmpty();
    return QStringLiteral("Lote %1 - Sequêncial %2 - Banda %3")
        .arg(linha ? d.value(QStringLiteral("NR_LOTE_ABATE")).toString() : QString(),
             linha ? d.value(QStringLiteral("NR_SEQUENCIAL")).toString() : QString(),
             linha ? d.value(QStringLiteral("NR_BANDA")).toString() : QString());
}

// Names both halves because one request covers them; the lot and the sequence read here are the
// same in both rows of the query. The lot is NUMERO_LOTE, not the order-and-sequence form used for
// a classification.
QString EnvioEcoTrace::identificadorPesoResgate(const CachedDataSet& d)
{
    const bool linha = !d.isEmpty();
    return QStringLiteral("Lote %1 - Banda 1 e 2 - Sequência %2")
        .arg(linha ? d.value(QStringLiteral("NUMERO_LOTE")).toString() : QString(),
             linha ? d.value(QStringLiteral("SEQUENCIA")).toString() : QString());
}

int EnvioEcoTrace::abreDados(Connection& c, const EnvioPendente& e, TFMXAutenticacao& autenticacao,
                             CachedDataSet& dados)
{
    // Parsed before the query, so an invalid port throws without the database being asked for the
    // row.
    const int porta = portaInteira(autenticacao.PORTA());
    // The classification query names the lot parameter twice, as _1 and _2, and both must get the
    // same lot: one feeds the head count, the other selects the animal.
    if (classificacao(e))
        dados.open(c, sqlEnviaClassificacaoAbate(),
                   {{QStringLiteral("id_lote_abate_1"), e.idLoteAbate},
                    {QStringLiteral("id_lote_abate_2"), e.idLoteAbate},
                    {QStringLiteral("ID_REGISTRO_ABATE"), e.idRegistroAbate},
                    {QStringLiteral("dif"), e.dif ? 1 : 0},
                    {QStringLiteral("banda"), e.nrBanda}});
    else
        dados.open(c, sqlEnviaPesoResgate(),
                   {{QStringLiteral("id_registro_abate"), e.idRegistroAbate},
                    {QStringLiteral("id_lote_abate"), e.idLoteAbate}});
    return porta;
}

// Works only through its exceptions: the data set is dropped at the end and an empty one is not
// reported, since a request without a row is a valid case that prepara handles.
void EnvioEcoTrace::confere(Connection& c, const EnvioPendente& e)
{
    TFMXAutenticacao autenticacao(c, e.codigoEmpresa, kEcoTrace, 0);
    // The port is checked before the resource, as the client would on sending.
    portaInteira(autenticacao.PORTA());
    TFMXRecursosAPI recursos(c, kEcoTrace, 0);
    // The result is dropped; the call is made so that a failure in finding the resource shows up
    // here and not at sending time.
    classificacao(e) ? recursos.EnviaClassificacaoAbate() : recursos.AtualizaPesoResgate();
    CachedDataSet dados(classificacao(e) ? QStringLiteral("Q_EnviaClassificacaoAbate")
                                         : QStringLiteral("Q_EnviaPesoResgate"));
    abreDados(c, e, autenticacao, dados);
}

// Fills the request from the record as it is at this moment, so changes made after the request was
// queued are included. The port check happens inside abreDados, and its return value is not needed
// because envia parses the port again.
void EnvioEcoTrace::prepara(Connection& c, EnvioPendente& e)
{
    TFMXAutenticacao autenticacao(c, e.codigoEmpresa, kEcoTrace, 0);
    TFMXRecursosAPI recursos(c, kEcoTrace, 0);
    classificacao(e) ? recursos.EnviaClassificacaoAbate() : recursos.AtualizaPesoResgate();
    CachedDataSet dados(classificacao(e) ? QStringLiteral("Q_EnviaClassificacaoAbate")
                                         : QStringLiteral("Q_EnviaPesoResgate"));
    abreDados(c, e, autenticacao, dados);
    // A half without its row (no rural property, reversed meanwhile) sends and logs nothing;
    // a rescue weight without its row neither.
    e.semDados = dados.isEmpty();
    // corpo and identificador stay as they were; envia looks at semDados first and does not use
    // them.
    if (e.semDados)
        return;
    if (classificacao(e)) {
        e.identificador = identificadorClassificacao(dados);
        e.corpo =
            DadosParaJSON::RegistroParaJSON(&dados, MapeamentoDadosParaJSON::MapeamentoClassificacaoAbate());
    } else {
        e.identificador = identificadorPesoResgate(dados);
        e.corpo = DadosParaJSON::RegistroParaJSON(&dados, MapeamentoDadosParaJSON::MapeamentoPesoResgate());
    }
}

EnvioRastreabilidade::Retorno EnvioEcoTrace::envia(Connection& c, const EnvioPendente& e)
{
    // A default Retorno carries Resultado::Enviado, so a request with nothing to send counts as
    // delivered and leaves the queue.
    if (e.semDados)
        return {};
    TFMXAutenticacao autenticacao(c, e.codigoEmpresa, kEcoTrace, 0);
    // The port may have changed since prepara, so it is read and checked again; an invalid one
    // leaves this method as an AppError, not as a Retorno.
    TFMXEcoTrace cliente(autenticacao.HOST(), portaInteira(autenticacao.PORTA()));
    cliente.CodigoEmpresaAutenticacao = e.codigoEmpresa;
    // The client gets a pointer to the caller's connection and is destroyed on return, before that
    // connection can go away.
    cliente.setSQLConexao(&c);
    cliente.Identificador = e.identificador;
    const TFMXEcoTrace::ResultadoEnvio r = cliente.EnviaCorpoMETODO(
        classificacao(e) ? TIntegracao::tiClassificacaoAbate : TIntegracao::tiPesoResgate, e.corpo);
    // A refusal and a missing answer must stay apart: in the queue only refusals count towards the
    // limit that marks a request as failed. SemResposta leaves the switch and becomes NaoEnviado
    // below.
    switch (r.tipo) {
    case TFMXEcoTrace::ResultadoEnvio::Tipo::Aceito:
        return {};
    case TFMXEcoTrace::ResultadoEnvio::Tipo::Recusado:
        return {Resultado::Recusado, r.mensagem};
    case TFMXEcoTrace::ResultadoEnvio::Tipo::SemResposta:
        break;
    }
    return {Resultado::NaoEnviado, r.mensagem};
}
