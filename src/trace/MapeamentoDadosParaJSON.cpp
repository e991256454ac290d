/*
 * Holds fixed tables that tell, for each request format, which source column feeds which JSON key
 * and with what value type. The lists contain no values and write no JSON themselves. Each
 * function builds its list on the first call and then returns a reference to that same constant
 * list, so callers share it and need not copy it. One list is cut from another by position, which
 * makes the order of entries matter.
 */
#include "trace/MapeamentoDadosParaJSON.h"

namespace {
using T = TJSONTipoCampo;
// Keys the plant never fills: " " matches no column.
const QString kSemColuna = QStringLiteral(" ");

// Both names are read as Latin-1, so a literal with UTF-8 accents would come out garbled; keep
// them plain ASCII.
TDeDadosParaJSON item(const char* coluna, const char* chave, TJSONTipoCampo tipo)
{
    return {QString::fromLatin1(coluna), QString::fromLatin1(chave), tipo};
}
// Keeps the key and its type in the list although no column feeds it. When the plant gains such a
// column, replacing this call with item() is enough to connect it.
TDeDadosParaJSON semColuna(const char* chave, TJSONTipoCampo tipo)
{
    return {kSemColuna, QString::fromLatin1(chave), tipo};
}
} // namespace

namespace MapeamentoDadosParaJSON {

// Names do not always line up: CNPJ_PROPRIEDADE feeds the producer's prod_cpf_cnpj, not a faz_
// key, and SEQUENCIA feeds nr_escala_abate, while the weight lists below send a column of that
// same name as in_nr_sequencial. A row read for one format therefore cannot simply be reused for
// the other.
const TMapeamento& MapeamentoEscalaAbate()
{
    static const TMapeamento lista{
        item("NUMERO_ORDEM_PRODUCAO", "nr_op", T::tpString),
        item("DATA_ABATE", "dt_abate", T::tpDate),
        item("CNPJ_FRIGORIFICO", "cnpj_emp_destino", T::tpString),
        item("PROPRIEDADE_RURAL", "faz_nome", T::tpString),
        item("NUMERO_CAR", "faz_num_car", T::tpString),
        item("INCRA", "faz_num_incra", T::tpString),
        semColuna("faz_num_lar_lau", T::tpString),
        semColuna("faz_num_licenca_ambiental", T::tpString),
        semColuna("faz_num_licenca_operacao", T::tpString),
        item("NIRF", "faz_num_nirf", T::tpString),
        semColuna("faz_num_sisbov", T::tpString),
        item("PROPRIEDADE_ENDERECO", "faz_endereco", T::tpString),
        item("PROPRIEDADE_CIDADE", "faz_cidade", T::tpString),
        item("PROPRIEDADE_ESTADO", "faz_estado", T::tpString),
        item("PROPRIEDADE_CEP", "faz_cep", T::tpString),
        item("ID_LOTE_ECOTRACE", "nr_lote_abate", T::tpString),
        item("SEQUENCIA", "nr_escala_abate", T::tpString),
        item("SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", T::tpString),
        item("CURRAIS", "nr_currais", T::tpString),
        item("SIGLA", "mercado", T::tpString),
        item("QUANTIDADE", "qtde", T::tpInteger),
        item("ESPECIE", "tipo_animal", T::tpString),
        item("GTAS", "gtas", T::tpString),
        item("NOME_PRODUTOR", "prod_nome_razaosocial", T::tpString),
        item("CNPJ_PROPRIEDADE", "prod_cpf_cnpj", T::tpString),
        item("INSCRICAO_PRODUTOR", "prod_num_ie", T::tpString),
        item("NUMERO_RG", "prod_rg", T::tpString),
        item("RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", T::tpString),
        item("DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", T::tpDate),
        item("ENDERECO", "prod_endereco", T::tpString),
        item("CIDADE", "prod_cidade", T::tpString),
        item("UF", "prod_estado", T::tpString),
        item("CEP", "prod_cep", T::tpString),
        item("E_MAIL", "prod_email", T::tpString),
        semColuna("dt_alteracao_escala", T::tpDate),
        item("NUMERO_MONITORAMENTO_TAC", "id_monitoramento", T::tpString),
    };
    return lista;
}

const TMapeamento& MapeamentoNotaFiscal()
{
    // The key stays text: an NF-e access key has 44 digits, more than a 64-bit integer can hold.
    static const TMapeamento lista{
        item("CHAVE_ACESSO", "chave", T::tpString),
        item("NUMERO_NOTA_FISCAL_PRODUTOR", "numero", T::tpString),
        item("SERIE", "serie", T::tpString),
    };
    return lista;
}

// Most keys are the column name with in_ in front, but they cannot be derived that way:
// id_contusao becomes in_flag_contusao, data_abate becomes in_dt_abate, id_escala_abate becomes
// in_nr_escala_abate, and in_dif already has its prefix. Nor does the prefix tell the type:
// id_raca is an integer, id_empresa_abate a string and id_destino_mercado numeric.
const TMapeamento& MapeamentoClassificacaoAbate()
{
    static const TMapeamento lista{
        item("id_acabamento", "in_id_acabamento", T::tpInteger),
        item("id_conformacao", "in_id_conformacao", T::tpInteger),
        item("id_contusao", "in_flag_contusao", T::tpInteger),
        item("data_abate", "in_dt_abate", T::tpDate),
        item("id_destino_abate", "in_id_destino_abate", T::tpInteger),
        item("id_destino_mercado", "in_id_destino_mercado", T::tpNumeric),
        item("st_genero_animal", "in_st_genero_animal", T::tpString),
        item("st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", T::tpString),
        item("id_escala_abate", "in_nr_escala_abate", T::tpInteger),
        item("id_empresa_abate", "in_id_empresa_abate", T::tpString),
        item("st_forn_ie", "in_st_forn_ie", T::tpString),
        item("id_status_integracao", "in_id_status_integracao", T::tpInteger),
        item("nr_banda", "in_nr_banda", T::tpInteger),
        item("id_maturidade", "in_id_maturidade", T::tpInteger),
        item("nr_lote_abate", "in_nr_lote_abate", T::tpString),
        item("id_raca", "in_id_raca", T::tpInteger),
        item("nr_sequencial", "in_nr_sequencial", T::tpInteger),
        item("nr_sequencial_final", "in_nr_sequencial_final", T::tpInteger),
        item("st_sisbov", "in_st_sisbov", T::tpString),
        item("st_chip", "in_st_chip", T::tpString),
        item("peso", "in_peso", T::tpNumeric),
        item("in_dif", "in_dif", T::tpString),
        item("cod_barra_ind", "in_cod_barra_ind", T::tpString),
    };
    return lista;
}

const TMapeamento& MapeamentoPesoResgate()
{
    // MapeamentoAtualizaPeso() takes the first four entries, so the lot must stay after them and a
    // new key belongs at the end.
    static const TMapeamento lista{
        item("DATA_ABATE", "in_dt_abate", T::tpDate),
        item("SEQUENCIA", "in_nr_sequencial", T::tpInteger),
        item("CARCACA", "in_nr_banda", T::tpInteger),
        item("PESO", "in_peso", T::tpNumeric),
        item("ID_LOTE_ECOTRACE", "in_nr_lote_abate", T::tpString),
    };
    return lista;
}

const TMapeamento& MapeamentoAtualizaPeso()
{
    // The first four are date, sequence, half and weight; the lot is left out. An entry inserted
    // before PESO in the source list would push the weight out of this one with no error. The call
    // builds the source list first if nobody has used it yet.
    static const TMapeamento lista = MapeamentoPesoResgate().first(4);
    return lista;
}

// The rescue weight's keys without in_peso. The entry left out sits in the middle, so first()
// cannot produce this list, and a change to a shared column or key has to be repeated here.
const TMapeamento& MapeamentoCancelaPeso()
{
    static const TMapeamento lista{
        item("DATA_ABATE", "in_dt_abate", T::tpDate),
        item("SEQUENCIA", "in_nr_sequencial", T::tpInteger),
        item("CARCACA", "in_nr_banda", T::tpInteger),
        item("ID_LOTE_ECOTRACE", "in_nr_lote_abate", T::tpString),
    };
    return lista;
}

// Apart from forn_nfs, the columns and their types are those of MapeamentoClassificacaoAbate(),
// but the keys take v_ instead of in_ and lose the st_ part: st_forn_ie goes out as v_forn_ie, not
// in_st_forn_ie.
const TMapeamento& MapeamentoCorrelacionamento()
{
    static const TMapeamento lista{
        item("data_abate", "v_dt_abate", T::tpDate),
        item("st_forn_cpf_cnpj", "v_forn_cpf_cnpj", T::tpString),
        item("st_forn_ie", "v_forn_ie", T::tpString),
        item("forn_nfs", "v_forn_nfes", T::tpString),
        item("nr_lote_abate", "v_nr_lote_abate", T::tpString),
        item("nr_sequencial", "v_nr_sequencial", T::tpInteger),
        item("nr_sequencial_final", "v_nr_sequencial_final", T::tpInteger),
        item("id_escala_abate", "v_nr_escala_abate", T::tpInteger),
    };
    return lista;
}

// The date is read from dt_abate here, whereas the classification list reads data_abate, though
// both send it as in_dt_abate. A row that only has the classification's column name would not
// match this entry.
const TMapeamento& MapeamentoCodigoBarras()
{
    static const TMapeamento lista{
        item("dt_abate", "in_dt_abate", T::tpDate),
        item("nr_sequencial", "in_nr_sequencial", T::tpInteger),
        item("nr_lote_abate", "in_nr_lote_abate", T::tpString),
        item("nr_lado", "in_nr_lado", T::tpInteger),
    };
    return lista;
}

} // namespace MapeamentoDadosParaJSON
