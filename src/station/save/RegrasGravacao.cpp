/*
 * Decides, without any screen, whether a save breaks a classification rule, and writes or removes
 * the anomaly rows that record a broken one. The species and half-order rules answer with a
 * message, where an empty optional means the save may go on. The age and chronology tests only
 * answer true or false, and their caller decides whether an anomaly follows. Nothing is kept
 * between calls, so what a rule needs comes through its arguments or from the connection.
 */
#include "station/save/RegrasGravacao.h"

#include "data/Query.h"

std::optional<QString> RegrasGravacao::ValidaAlteracaoEspecie(Connection& connection,
                                                              const QVariant& idEspecie,
                                                              const QVariant& idRegistroAbate)
{
    // A row comes back only when the company's parameter is on and at least one half is
    // classified, so no row means the rule does not apply. When both halves are classified the
    // CASE names half A.
    Query query(connection,
                QStringLiteral(" select r.id_especie  \n"
                               "       ,case when r.classificado = 1 then 'Banda A'\n"
                               "    else 'Banda B'\n"
                               "      end banda_classificada \n"
                               "   from kolma_pec.registro_abate r\n"
                               "       ,kolma_pec.parametros p\n"
                               "  where r.codigo_empresa = p.codigo_empresa \n"
                               "    and p.utiliza_desclassificacao_banda = 1 \n"
                               "    and r.id_registro_abate = :id_registro_abate \n"
                               "    and ((r.classificado = 1) or (r.classificado_banda_b = 1)) "));
    query.bind(QStringLiteral("id_registro_abate"), idRegistroAbate);
    query.exec();
    if (!query.next())
        return std::nullopt;
    const QVariant stored = query.value(QStringLiteral("ID_ESPECIE"));
    // An unknown species on either side is not treated as a change. With 3 stored and 5 chosen the
    // notice is returned; with 3 and 3, or a null, nothing is.
    if (stored.isNull() || idEspecie.isNull() || stored.toLongLong() == idEspecie.toLongLong())
        return std::nullopt;
    return QStringLiteral("Atenção a espécie não pode ser alterada porque a ") +
           query.value(QStringLiteral("BANDA_CLASSIFICADA")).toString() +
           QStringLiteral(" já foi classificada.");
}

std::optional<QString> RegrasGravacao::SequenciaBandas(const UltimaBanda& ultima,
                                                       const QVariant& sequenciaRegistro,
                                                       const QString& vBanda)
{
    const QString faltaA =
        QStringLiteral("Atenção! É necessário ler a Etiqueta da banda \"A\" desta Sequência de Abate");
    // No half classified yet: the order has to start with half A, so only "B" is refused.
    if (ultima.banda.isEmpty()) {
        if (vBanda == QLatin1String("B"))
            return faltaA;
        return std::nullopt;
    }
    if (ultima.banda == QLatin1String("A")) {
        // The last half was an A, so its carcass still waits for its B. If that was sequence 15
        // and the record is 16, the message asks for sequence 15, half "B"; only the sequence is
        // compared here.
        if (ultima.sequenciaAbate.toLongLong() != sequenciaRegistro.toLongLong())
            return QStringLiteral("Atenção! É necessário ler a Etiqueta Sequência ") +
                   ultima.sequenciaAbate.toString() + QStringLiteral(" Banda \"B\"");
        return std::nullopt;
    }
    // The last carcass is complete, so another "B" would have no A before it.
    if (vBanda == QLatin1String("B"))
        return faltaA;
    return std::nullopt;
}

bool RegrasGravacao::IdadeDocumentoConfere(const IdadeDocumento& documento, const FaixaIdade& escolhida,
                                           int utilizaToleranciaDesclIdade, double toleranciaMes)
{
    // Both ends are inclusive. A band of 24 to 30 months with a tolerance of 2 accepts 22 to 32;
    // the band's identifier plays no part in this branch.
    if (utilizaToleranciaDesclIdade != 0)
        return documento.idadeMeses >= escolhida.mesesInicio - toleranciaMes &&
               documento.idadeMeses <= escolhida.mesesFim + toleranciaMes;
    // Null identifiers are ruled out first, because toLongLong turns null into 0 and two missing
    // bands would otherwise agree.
    return !documento.idIdadeDocumento.isNull() && !escolhida.idIdade.isNull() &&
           documento.idIdadeDocumento.toLongLong() == escolhida.idIdade.toLongLong();
}

bool RegrasGravacao::CronologiaForaDaFaixa(const QVariant& mesMinimo, const QVariant& mesMaximo,
                                           double mesesFimEscolhida)
{
    // A missing limit compares as unknown, which never puts the band out of range.
    return (!mesMinimo.isNull() && mesMinimo.toDouble() > mesesFimEscolhida) ||
           (!mesMaximo.isNull() && mesMaximo.toDouble() < mesesFimEscolhida);
}

void RegrasGravacao::InsereAnomalia(Connection& connection, const QVariant& idRegistroAbate,
                                    const QString& motivo, const QString& banda)
{
    Query insert(connection,
                 QStringLiteral("INSERT INTO KOLMA_PEC.HISTORICO_ANOMALIA\n"
                                "  (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO,\n"
                                "   MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA)\n"
                                "VALUES (nextval('KOLMA_PEC.SQ_HISTORICO_ANOMALIA'), :ID_REGISTRO_ABATE,\n"
                                "        :RESULTADO_CLASSIFICACAO, :MOTIVO_DESCLASSIFICACAO,\n"
                                "        COALESCE(:PONTO_CONTROLE, 'CAL' ), COALESCE(:BANDA, 'AB'))\n"
                                // A half has each reason once.
                                "ON CONFLICT DO NOTHING"));
    insert.bind(QStringLiteral("ID_REGISTRO_ABATE"), idRegistroAbate);
    insert.bind(QStringLiteral("RESULTADO_CLASSIFICACAO"), QStringLiteral("NE"));
    insert.bind(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), motivo);
    insert.bind(QStringLiteral("PONTO_CONTROLE"), QStringLiteral("FIN"));
    // An empty half goes in as a null typed as text, so that COALESCE stores 'AB'; an empty string
    // would be stored as it is.
    insert.bind(QStringLiteral("BANDA"),
                banda.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(banda));
    insert.exec();
}

void RegrasGravacao::ExcluiAnomalias(Connection& connection, const QVariant& idRegistroAbate,
                                     const QString& motivo)
{
    // The condition names the record and the reason but not the half, so the reason is removed for
    // all halves of the record.
    Query remove(connection, QStringLiteral("DELETE FROM KOLMA_PEC.HISTORICO_ANOMALIA\n"
                                            "WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE\n"
                                            "AND MOTIVO_DESCLASSIFICACAO = :MOTIVO"));
    remove.bind(QStringLiteral("ID_REGISTRO_ABATE"), idRegistroAbate);
    remove.bind(QStringLiteral("MOTIVO"), motivo);
    remove.exec();
}
