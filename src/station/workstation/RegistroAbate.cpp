/*
 * Loads the slaughter record that matches a badge key, a day, a company and a band, and holds it
 * in a cached data set for editing. abrir chooses the query form, opens the set and then sets the
 * update flags, which decide what a later save may write. editar puts the row in editing; posting
 * and applying are left to the code that uses cds_Registro(). mudou is emitted when the record is
 * opened, closed or put in editing, and also when opening fails.
 */
#include "station/workstation/RegistroAbate.h"

#include "data/ProviderFlagRoutines.h"

RegistroAbate::RegistroAbate(Connection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    // Only the target table is set here. The query joins several tables, so the update has to be
    // told which one it writes to.
    m_dados.setUpdateTable(QStringLiteral("KOLMA_PEC.REGISTRO_ABATE"));
}

QString RegistroAbate::sql(bool prefixoDeQuatro)
{
    // The band decides which records are still open, with null counting as 0. A record with
    // CLASSIFICADO 1 and CLASSIFICADO_BANDA_B 0 is found for 'B' but not for 'A', and not for
    // 'AB', which needs both to be 0. The badge is compared by prefix, so key '123' also finds
    // badge '1234'. The lot is an inner join, so a record without its lot is not returned.
    return QStringLiteral(
               "SELECT R.ID_REGISTRO_ABATE,\n"
               "       R.ID_LOTE_ABATE,\n"
               "       L.NUMERO_LOTE,\n"
               "       L.SEQUENCIA,\n"
               "       R.SEQUENCIA_ABATE,\n"
               "       R.DATA_ABATE,\n"
               "       R.CRACHA,\n"
               "       R.ID_ESPECIE,\n"
               "       R.ID_TIPIFICACAO,\n"
               "       R.ID_QUALIDADE,\n"
               "       R.CLASSIFICADO,\n"
               "       R.ID_TIPIFICACAO_CARCACA,\n"
               "       R.SEQUENCIA_CLASSIFICACAO,\n"
               "       R.ID_ENDERECO_ALMOXARIFADO,\n"
               "       R.ID_CARCACA_PESAGEM,\n"
               "       R.ID_IDADE,\n"
               "       R.ID_NOMENCLATURA_ABATE,\n"
               "       E.DESCRICAO DESCRICAO_ESPECIE,\n"
               "       R.ID_RACA,\n"
               "       R.USUARIO_CLASSIFICACAO,\n"
               "       R.NUMERO_BRINCO,\n"
               "       R.MOTIVO_DESCLASSIFICACAO,\n"
               "       R.ID_DIA,\n"
               "       R.CLASSIFICADO_DIF,\n"
               "       R.CLASSIFICADO_DIF_BANDA_B,\n"
               "       R.ULTIMO_PONTO_ATUALIZADO,\n"
               "       COALESCE(R.PROCEDENCIA_FINAL , L.ID_DESTINO_ABATE ) ID_DESTINO_ABATE,\n"
               "       COALESCE(D.EXIGENCIA_CRONOLOGIA ,DR.EXIGENCIA_CRONOLOGIA ) EXIGENCIA_CRONOLOGIA,\n"
               "       COALESCE(D.MES_MININO_CRONOLOGIA ,DR.MES_MININO_CRONOLOGIA ) MES_MININO_CRONOLOGIA,\n"
               "       COALESCE(D.MES_MAXIMO_CRONOLOGIA ,DR.MES_MAXIMO_CRONOLOGIA ) MES_MAXIMO_CRONOLOGIA,\n"
               "       COALESCE(D.MOTIVO_DESCLASS_CRONOLOGIA ,DR.MOTIVO_DESCLASS_CRONOLOGIA ) "
               "MOTIVO_DESCLASS_CRONOLOGIA,\n"
               "       R.USUARIO_CLASS_BANDA_B,\n"
               "       R.DATA_CLASS_BANDA_B,\n"
               "       R.CLASSIFICADO_BANDA_B,\n"
               "       R.ULTIMA_BANDA_CLASSIFICADA,\n"
               "       R.ID_TIPIFICACAO_B,\n"
               "       R.ID_QUALIDADE_B,\n"
               "       R.ID_CLASSIFICACAO_AUTO,\n"
               "       R.ID_CLASSIFICACAO_AUTO_B,\n"
               "       R.PROCEDENCIA_CLASSFINAL,\n"
               "       R.PROCEDENCIA_CLASSFINAL_B,\n"
               "       R.ID_ENDERECO_ALMOXARIFADO_B,\n"
               "       R.SEXO\n"
               "  FROM KOLMA_PEC.REGISTRO_ABATE R\n"
               "       LEFT JOIN KOLMA_PEC.ESPECIE_GADO E ON R.ID_ESPECIE = E.ID_ESPECIE_GADO\n"
               "       LEFT JOIN KOLMA_PEC.DESTINO_ABATE DR ON R.PROCEDENCIA_FINAL = DR.ID_DESTINO_ABATE,\n"
               "       KOLMA_PEC.LOTE_ABATE L\n"
               "       LEFT JOIN KOLMA_PEC.DESTINO_ABATE D ON L.ID_DESTINO_ABATE = D.ID_DESTINO_ABATE\n"
               " WHERE R.ID_LOTE_ABATE  = L.ID_LOTE_ABATE\n"
               "   AND R.DATA_ABATE     = :DATA_ABATE\n"
               "   AND ((COALESCE(R.CLASSIFICADO,0) = 0 AND :BANDA = 'A')\n"
               "     OR (COALESCE(R.CLASSIFICADO_BANDA_B,0) = 0 AND :BANDA = 'B')\n"
               "     OR (COALESCE(R.CLASSIFICADO,0) = 0 AND COALESCE(R.CLASSIFICADO_BANDA_B,0) = 0 AND "
               ":BANDA = 'AB'))\n"
               "   AND SUBSTR(R.CRACHA,1,LENGTH(:CRACHA)) = :CRACHA\n"
               "   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA") +
           // A key of four characters or more also fixes the first four, which the company + day +
           // badge index reads directly instead of filtering every record of the day.
           (prefixoDeQuatro ? QStringLiteral("\n   AND SUBSTR(R.CRACHA,1,4) = SUBSTR(:CRACHA,1,4)")
                            : QString());
}

QStringList RegistroAbate::colunasNuncaEnviadas(bool informarIdade)
{
    // These columns identify the record, its lot and its day, or are looked up or computed by the
    // query from joined tables. They are there for display and rules and must stay out of the
    // update; a joined column added to the query belongs in this list too.
    QStringList colunas{QStringLiteral("ID_LOTE_ABATE"), QStringLiteral("NUMERO_LOTE"),
                        QStringLiteral("SEQUENCIA"), QStringLiteral("SEQUENCIA_ABATE"),
                        QStringLiteral("DATA_ABATE"), QStringLiteral("CRACHA"),
                        QStringLiteral("ID_DESTINO_ABATE"), QStringLiteral("EXIGENCIA_CRONOLOGIA"),
                        QStringLiteral("MES_MININO_CRONOLOGIA"), QStringLiteral("MES_MAXIMO_CRONOLOGIA"),
                        QStringLiteral("MOTIVO_DESCLASS_CRONOLOGIA"),
                        // The species' description comes from another table.
                        QStringLiteral("DESCRICAO_ESPECIE")};
    // When age is not informed, a change to ID_IDADE stays in memory and the stored age is kept.
    if (!informarIdade)
        colunas << QStringLiteral("ID_IDADE");
    return colunas;
}

void RegistroAbate::abrir(int codigoEmpresa, const QString& cracha, const QDate& dataAbate,
                          const QString& banda, bool informarIdade)
{
    // The previous record is released first, so it can't be taken for the new one if the query
    // fails.
    m_dados.close();
    try {
        // The extra prefix test is valid only from four characters up. With key '123' it would
        // compare '1234' with '123' and lose a badge that the plain query finds. toUcs4 counts
        // whole characters, where size() on the QString would count a character outside the basic
        // plane as two.
        m_dados.open(m_connection, sql(cracha.toUcs4().size() >= 4),
                     {{QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa},
                      {QStringLiteral("CRACHA"), cracha},
                      {QStringLiteral("DATA_ABATE"), dataAbate},
                      {QStringLiteral("BANDA"), banda}});
    } catch (...) {
        // The old row is already gone at this point, so listeners are told before the error goes
        // on; otherwise they would keep showing it.
        m_dados.close();
        Q_EMIT mudou();
        throw;
    }
    SetFlagKey(m_dados, {QStringLiteral("ID_REGISTRO_ABATE")});
    // Empty flags take the columns out of both the SET list and the WHERE clause. The flags are
    // set again at each opening because the list depends on informarIdade.
    SetFlagField(m_dados, colunasNuncaEnviadas(informarIdade), ProviderFlags());
    Q_EMIT mudou();
}

void RegistroAbate::fechar()
{
    // Closing twice is harmless, and the second call emits nothing.
    if (!m_dados.isActive())
        return;
    m_dados.close();
    Q_EMIT mudou();
}

QVariant RegistroAbate::valor(const QString& coluna) const
{
    // A column that the query does not return also reads as null, so a misspelt name gives no
    // error here.
    if (!temLinha() || !m_dados.hasField(coluna))
        return {};
    return m_dados.value(coluna);
}

void RegistroAbate::editar()
{
    m_dados.edit();
    Q_EMIT mudou();
}
