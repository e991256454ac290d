/*
 * Runs one query for a company's classification settings and keeps the row as a map from column
 * name to value. abrir has to run before the getters mean anything; after that they answer from
 * memory and do not touch the database. The typed getters go through valor and differ in how they
 * treat null, which also stands for a column or row that was not found. definir changes the same
 * map, so its values reach the same getters.
 */
#include "station/workstation/ParametrosClassificacao.h"

#include "data/Query.h"

QString ParametrosClassificacao::sql()
{
    // The layout table is joined by equality in the WHERE clause, so a company whose layout is
    // empty or not found gives no row at all. The API and quality tables are left joined, and a
    // missing match there only leaves their descriptions null.
    return QStringLiteral(
        "SELECT /*PRG# 7415*/\n"
        "       P.LAYOUT_ETIQUETA_CLASSIFICACAO,\n"
        "       COALESCE(P.QUANTIDADE_ETIQUETAS,1) QUANTIDADE_ETIQUETAS,\n"
        "       P.UTILIZA_END_CLASS_FINAL,\n"
        "       P.INFORMA_GENERO_PRIMEIRO_PONTO,\n"
        "       P.MODO_CLASSIFICACAO_FINAL,\n"
        "       L.ATIVO LAYOUT_ATIVO,\n"
        "       P.SOLICITA_SENHA_CLASS_FINAL,\n"
        "       P.MANTER_FOCO_CLASS_FINAL ,\n"
        "       P.INFORMAR_IDADE_CLASSIF_FINAL ,\n"
        "       p.MODO_DESCLASSIFICACAO_RASTREAB ,\n"
        "       COALESCE(p.TOLERANCIA_MES,0) TOLERANCIA_MES  ,\n"
        "       p.UTILIZA_TOLERANCIA_DESCL_IDADE,\n"
        "       P.LOCAL_IMP_ETQ_RASTREABILIDADE,\n"
        "       P.UTILIZA_ETIQUETAS_SIMULTANEAS,\n"
        "       P.IMPRIMIR_P1_TRASEIRO,\n"
        "       P.IMPRIMIR_P1_DIANTEIRO,\n"
        "       P.IMPRIMIR_P1_PONTA_AGULHA,\n"
        "       P.IMPRIMIR_P2_TRASEIRO,\n"
        "       P.IMPRIMIR_P2_DIANTEIRO,\n"
        "       P.IMPRIMIR_P2_PONTA_AGULHA,\n"
        "       P.UTILIZA_APONTAMENTO_OCORRENCIA  ,\n"
        "       p.ponto_desclass_cronologia ,\n"
        "       p.utiliza_desclassificacao_banda ,\n"
        "       p.VALIDA_DESTINO_CAMARA ,\n"
        "       P.VALIDA_CLASSIF_FINAL_BANDA,\n"
        "       P.CONFIRMAR_GENERO_CLAS_FINAL,\n"
        "       P.UTILIZA_CLASS_AUTO_CARCACA ,\n"
        "       P.ID_API_CLASS_AUTO_CARCACA ,\n"
        "       I.NOME DESC_API_CLASS_AUTO_CARCACA,\n"
        "       P.METODO_IDENTIFICA_ANIMAL_ABATE,\n"
        "\n"
        "       P.ID_QUALIDADE_CARCACA_IA,\n"
        "       QM3.DESCRICAO DESCR_QUAL_PADRAO_CARCACA\n"
        "\n"
        "  FROM KOLMA_PEC.PARAMETROS P\n"
        "       LEFT JOIN KOLMA_MAT.INTEGRACAO_API I ON P.ID_API_CLASS_AUTO_CARCACA = I.ID_INTEGRACAO_API\n"
        "       LEFT JOIN KOLMA_PEC.QUALIDADE_CARCACA QM3 ON P.ID_QUALIDADE_CARCACA_IA = "
        "QM3.ID_QUALIDADE_CARCACA,\n"
        "       KOLMA_VEN.LAYOUT_EXP L\n"
        " WHERE P.LAYOUT_ETIQUETA_CLASSIFICACAO = L.ID_LAYOUT_EXP\n"
        "   AND P.CODIGO_EMPRESA = :EMPRESA");
}

void ParametrosClassificacao::abrir(Connection& connection, int codigoEmpresa)
{
    // Old values go before the query runs, so a failed read leaves the object empty and inactive
    // instead of showing another company's settings.
    m_valores.clear();
    m_ativo = false;
    Query query(connection, sql());
    // Bound as the text of the company code; the server reads it as a number.
    query.bind(QStringLiteral("EMPRESA"), QString::number(codigoEmpresa));
    query.exec();
    // Only the first row is used. Null columns are stored too, so temLinha is true for a row even
    // when its settings are null.
    if (query.next()) {
        for (int i = 0; i < query.fields().size(); ++i)
            m_valores.insert(query.fields().at(i).name, query.value(i));
    }
    // Set even when no row came back: ativo says that the query ran, temLinha says that it found
    // something.
    m_ativo = true;
}

QVariant ParametrosClassificacao::valor(const QString& coluna) const
{
    // The requested name is upper-cased to match the stored keys, so callers may use either case.
    // An unknown name gives a null value, not an error.
    return m_valores.value(coluna.toUpper());
}

int ParametrosClassificacao::inteiro(const QString& coluna) const
{
    return valor(coluna).toInt();
}

QString ParametrosClassificacao::texto(const QString& coluna) const
{
    const QVariant v = valor(coluna);
    return v.isNull() ? QString() : v.toString();
}

int ParametrosClassificacao::SOLICITA_SENHA_CLASS_FINAL() const
{
    const QVariant v = valor(QStringLiteral("SOLICITA_SENHA_CLASS_FINAL"));
    // A stored 0 stays 0, but null becomes 1, so a company without a row also gets 1. inteiro
    // would have returned 0 in that case, which is why it is not used here.
    return v.isNull() ? 1 : v.toInt();
}

bool ParametrosClassificacao::manterFoco() const
{
    const QVariant v = valor(QStringLiteral("MANTER_FOCO_CLASS_FINAL"));
    // Null and 1 give true; another number, such as 0 or 2, gives false.
    return v.isNull() || v.toInt() == 1;
}

void ParametrosClassificacao::definir(const QString& coluna, const QVariant& valor)
{
    // Replaces or adds the value in memory only, and the next abrir discards it. Adding to an
    // empty map makes temLinha true, while ativo stays as it was.
    m_valores.insert(coluna.toUpper(), valor);
}
