/*
 * Finds which disqualification reasons apply to the carcass halves at an address and writes them
 * as anomaly rows. The steps run in order: abrir loads the reasons and the halves, escolher tests
 * the marked reasons without writing and keeps them, and gravar writes them later. m_metades ties
 * the steps together: escolher and gravar read the halves again and stop with EnderecoMudou when
 * the list differs. Both test a reason against a half with desclassifica, so the choice and the
 * writing follow the same rule.
 */
#include "addressing/MotivosDesclassificacao.h"

#include "data/Connection.h"
#include "data/Query.h"

MotivosDesclassificacao::MotivosDesclassificacao(Connection& connection, ContextoMotivos contexto)
    : m_connection(connection), m_contexto(std::move(contexto))
{
}

QString MotivosDesclassificacao::mensagemNenhumMotivo()
{
    return QStringLiteral("Marque ao menos um Motivo de Desclassificação!");
}

QString MotivosDesclassificacao::mensagemEnderecoMudou()
{
    return QStringLiteral("Atenção! As carcaças deste endereço mudaram desde que a janela foi aberta. "
                          "Confira os motivos e confirme novamente.");
}

QString MotivosDesclassificacao::perguntaNadaRegistrado() const
{
    return QStringLiteral("Carcaça não foi rebaixada para a procedência de origem ") +
           m_contexto.siglaMenorPrioridade + QStringLiteral(", deseja informar outro motivo ? ");
}

// Ordered by code and then eligibility, so the offered order is total.
QString MotivosDesclassificacao::sqlMotivo()
{
    // A reason is offered only when :prioridade is the highest priority it disqualifies from. With
    // :prioridade 3, a reason that disqualifies from priorities 1 and 3 is listed, while one that
    // disqualifies from 3 and 5 is left out by the NOT EXISTS.
    return QStringLiteral("select distinct m.sigla ,\n"
                          "       substr(M.DESCRICAO , 1,20)  DESCRICAO ,\n"
                          "       d.prioridade,\n"
                          "       d.sigla destino\n"
                          "  from kolma_pec.motivo_desclassificacao m,\n"
                          "       kolma_pec.destino_abate_motivo dm,\n"
                          "       kolma_pec.destino_abate d\n"
                          " where m.ativo = 1\n"
                          "   and m.sigla = dm.motivo_desclassificacao\n"
                          "   and dm.id_destino_abate = d.id_destino_abate\n"
                          "   and m.visib_enderecamento = 1\n"
                          "   and dm.desclassifica   = 1\n"
                          "   and d.prioridade = :prioridade\n"
                          "   and not exists (select 1\n"
                          "                     from kolma_pec.destino_abate_motivo dm2,\n"
                          "                          kolma_pec.destino_abate d2\n"
                          "                    where dm2.motivo_desclassificacao = m.sigla\n"
                          "                      and dm2.id_destino_abate = d2.id_destino_abate\n"
                          "                      and d2.prioridade >  :prioridade\n"
                          "                      and dm2.desclassifica = 1)\n"
                          " order by m.sigla, d.sigla");
}

QString MotivosDesclassificacao::sqlRegistrosCamara()
{
    // The three parts give the A halves at the address, the B halves there, and the half from the
    // context, which is listed even when its record does not carry the address yet. UNION drops
    // the duplicate when it does. The ORDER BY matters beyond display: the lists are compared
    // element by element, so a varying order would look like a changed address.
    return QStringLiteral(
        " select distinct  tmp.*\n"
        "   from (select r.id_registro_abate, 'A' banda\n"
        "           from kolma_pec.registro_abate r, kolma_mat.endereco_almoxarifado e, kolma_mat.camara c,\n"
        "                kolma_pec.destino_abate d\n"
        "          where r.data_abate = :DATA_ABATE\n"
        "            and r.id_endereco_almoxarifado = :id_endereco_almoxarifado\n"
        "            and e.id_endereco_almoxarifado = r.id_endereco_almoxarifado\n"
        "            and c.id_camara = e.id_camara\n"
        "            and d.id_destino_abate = r.procedencia_classfinal\n"
        "         union\n"
        "         select r.id_registro_abate, 'B' banda\n"
        "           from kolma_pec.registro_abate r, kolma_mat.endereco_almoxarifado e, kolma_mat.camara c,\n"
        "                kolma_pec.destino_abate d\n"
        "          where r.data_abate = :DATA_ABATE\n"
        "            and r.id_endereco_almoxarifado_b = :id_endereco_almoxarifado\n"
        "            and e.id_endereco_almoxarifado = r.id_endereco_almoxarifado_b\n"
        "            and c.id_camara = e.id_camara\n"
        "            and d.id_destino_abate = r.procedencia_classfinal_b\n"
        "         union\n"
        "         select :id_registro_abate id_registro_abate, CAST(:banda AS varchar) banda) tmp\n"
        "  order by tmp.id_registro_abate, tmp.banda");
}

QString MotivosDesclassificacao::sqlMotivoDesclassifica()
{
    // No row comes back when the reason is inactive, has no link to the destination or is already
    // recorded on this half. A null ATIVO counts as active here, while sqlMotivo asks for exactly
    // 1.
    return QStringLiteral("SELECT dm.desclassifica\n"
                          "  FROM kolma_pec.destino_abate_motivo dm, kolma_pec.destino_abate d,\n"
                          "       kolma_pec.motivo_desclassificacao m\n"
                          " WHERE dm.id_destino_abate = d.id_destino_abate\n"
                          "   AND m.sigla = dm.motivo_desclassificacao\n"
                          "   AND dm.motivo_desclassificacao = :sigla_motivo\n"
                          "   AND d.sigla                    = :sigla_destino\n"
                          "   AND COALESCE(m.ATIVO,1) = 1\n"
                          "   AND NOT EXISTS (SELECT 1\n"
                          "                     FROM KOLMA_PEC.HISTORICO_ANOMALIA H\n"
                          "                    WHERE H.MOTIVO_DESCLASSIFICACAO = :sigla_motivo\n"
                          "                      AND H.BANDA = :BANDA\n"
                          "                      AND H.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)");
}

QString MotivosDesclassificacao::sqlInsereAnomalia()
{
    return QStringLiteral("INSERT INTO KOLMA_PEC.HISTORICO_ANOMALIA\n"
                          "  (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO,\n"
                          "   MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA)\n"
                          "VALUES (nextval('KOLMA_PEC.SQ_HISTORICO_ANOMALIA'), :ID_REGISTRO_ABATE,\n"
                          "        :RESULTADO_CLASSIFICACAO, :MOTIVO_DESCLASSIFICACAO,\n"
                          "        COALESCE(:PONTO_CONTROLE, 'FIN' ), :BANDA)\n"
                          // A dialog on the same address at another station may have written it.
                          "ON CONFLICT DO NOTHING");
}

void MotivosDesclassificacao::abrir()
{
    m_motivos.clear();
    Query q(m_connection, sqlMotivo());
    q.bind(QStringLiteral("prioridade"), m_contexto.prioridade);
    q.exec();
    while (q.next())
        m_motivos << Motivo{q.value(QStringLiteral("SIGLA")).toString(),
                            q.value(QStringLiteral("DESCRICAO")).toString()};
    // This reading is the baseline that escolher and gravar compare with.
    m_metades = lerMetades();
}

QList<MotivosDesclassificacao::Metade> MotivosDesclassificacao::lerMetades()
{
    Query q(m_connection, sqlRegistrosCamara());
    q.bind(QStringLiteral("DATA_ABATE"), m_contexto.dataAbate);
    // A null address is bound as 0, so the query still runs and returns the half from the context.
    q.bind(QStringLiteral("id_endereco_almoxarifado"),
           m_contexto.idEndereco.isNull() ? 0 : m_contexto.idEndereco.toInt());
    q.bind(QStringLiteral("id_registro_abate"), m_contexto.idRegistroAbate.toInt());
    q.bind(QStringLiteral("banda"), m_contexto.banda);
    q.exec();
    QList<Metade> metades;
    while (q.next())
        metades << Metade{q.value(QStringLiteral("ID_REGISTRO_ABATE")).toInt(),
                          q.value(QStringLiteral("BANDA")).toString()};
    return metades;
}

bool MotivosDesclassificacao::desclassifica(const Metade& metade, const QString& sigla)
{
    Query q(m_connection, sqlMotivoDesclassifica());
    q.bind(QStringLiteral("sigla_destino"), m_contexto.siglaDestino);
    q.bind(QStringLiteral("sigla_motivo"), sigla);
    q.bind(QStringLiteral("ID_REGISTRO_ABATE"), metade.idRegistroAbate);
    q.bind(QStringLiteral("BANDA"), metade.banda);
    q.exec();
    // True takes both a row and the value 1: no row, a null or a 0 all mean that the reason adds
    // nothing to this half.
    return q.next() && q.value(QStringLiteral("DESCLASSIFICA")).toInt() == 1;
}

MotivosDesclassificacao::Resultado MotivosDesclassificacao::escolher(const QStringList& siglasMarcadas)
{
    // Cleared before any return, so only an attempt that ends in Registrado leaves reasons for
    // gravar.
    m_siglas.clear();
    if (siglasMarcadas.isEmpty())
        return Resultado::NenhumMarcado;
    // Only the halves the operator was asked about receive the reasons.
    const QList<Metade> agora = lerMetades();
    if (agora != m_metades) {
        // The new list becomes the baseline for the next OK. If (10, A) has been joined by (12,
        // A), the first OK returns EnderecoMudou and a second one goes on, provided nothing else
        // changed.
        m_metades = agora;
        return Resultado::EnderecoMudou;
    }
    // One half and one reason that fit are enough to answer, so the search stops there; gravar
    // goes through the full set.
    bool algum = false;
    for (const Metade& metade : agora) {
        for (const QString& sigla : siglasMarcadas) {
            if (desclassifica(metade, sigla)) {
                algum = true;
                break;
            }
        }
        if (algum)
            break;
    }
    if (!algum)
        return Resultado::NadaRegistrado;
    m_siglas = siglasMarcadas;
    return Resultado::Registrado;
}

MotivosDesclassificacao::Resultado MotivosDesclassificacao::gravar()
{
    // The address may have changed between the answer and the transaction. Unlike escolher, this
    // leaves m_metades as it was, so calling gravar again does not accept the new list; the
    // question has to be put again first.
    if (lerMetades() != m_metades)
        return Resultado::EnderecoMudou;
    bool registrado = false;
    for (const Metade& metade : std::as_const(m_metades)) {
        for (const QString& sigla : std::as_const(m_siglas)) {
            // Tested again for each pair, because escolher stopped at the first one that fitted.
            // With three halves and two reasons, six pairs are tested and between zero and six
            // inserts are sent.
            if (!desclassifica(metade, sigla))
                continue;
            Query insere(m_connection, sqlInsereAnomalia());
            insere.bind(QStringLiteral("ID_REGISTRO_ABATE"), metade.idRegistroAbate);
            insere.bind(QStringLiteral("RESULTADO_CLASSIFICACAO"), QStringLiteral("NE"));
            insere.bind(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), sigla);
            insere.bind(QStringLiteral("PONTO_CONTROLE"), QStringLiteral("FIN"));
            insere.bind(QStringLiteral("BANDA"), metade.banda);
            insere.exec();
            registrado = true;
        }
    }
    return registrado ? Resultado::Registrado : Resultado::NadaRegistrado;
}
