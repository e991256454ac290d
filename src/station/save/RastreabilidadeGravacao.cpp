/*
 * Ties the traceability queue to the save through two callbacks set on the save object. The first,
 * meant for inside the transaction, queues the requests and keeps them in m_envios; the second,
 * meant for after the commit, wakes the sender and checks those same requests. Both depend on the
 * cached answer to whether ECOTRACE is registered, since without it nothing is queued and the
 * second step returns at once.
 */
#include "station/save/RastreabilidadeGravacao.h"

#include "data/Query.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "trace/FilaRastreabilidade.h"

RastreabilidadeGravacao::RastreabilidadeGravacao(GravacaoClassificacao& gravacao,
                                                 EstacaoClassificacao& estacao,
                                                 std::unique_ptr<EnvioRastreabilidade> conferencia)
    : g(gravacao), e(estacao), m_conferencia(std::move(conferencia))
{
    // The callbacks hold this object's address, so the destructor must clear them; g has to
    // outlive this object for that.
    g.registraEnvio = [this] { registraEnvio(); };
    g.enviaRastreabilidade = [this] { enviaRastreabilidade(); };
}

RastreabilidadeGravacao::~RastreabilidadeGravacao()
{
    g.registraEnvio = nullptr;
    g.enviaRastreabilidade = nullptr;
}

QString RastreabilidadeGravacao::sqlTestaMetodo()
{
    return QStringLiteral("select id_integracao_api from kolma_mat.integracao_api where nome = 'ECOTRACE'");
}

void RastreabilidadeGravacao::abrirTestaMetodo()
{
    Query q(e.conexao(), sqlTestaMetodo());
    q.exec();
    int linhas = 0;
    while (q.next())
        ++linhas;
    // The count is kept until fecharTestaMetodo, so a registration made meanwhile shows only after
    // a reopening.
    m_linhasTestaMetodo = linhas;
    m_testaMetodoAberto = true;
}

bool RastreabilidadeGravacao::ecoTraceAtivo()
{
    if (!m_testaMetodoAberto)
        abrirTestaMetodo();
    return m_linhasTestaMetodo > 0;
}

void RastreabilidadeGravacao::registraEnvio()
{
    // Cleared before the ECOTRACE test, so a save that queues nothing cannot pass on an earlier
    // save's requests.
    m_envios.clear();
    if (!ecoTraceAtivo())
        return;
    const RegistroAbate& r = e.registro;
    FilaRastreabilidade::Gravacao gravacao;
    gravacao.idRegistroAbate = r.valor(QStringLiteral("ID_REGISTRO_ABATE"));
    gravacao.idLoteAbate = r.valor(QStringLiteral("ID_LOTE_ABATE"));
    gravacao.banda = e.vBanda;
    gravacao.dif = e.FVerificaTerminalDIF;
    gravacao.pesoResgate = e.Q_Parametros.modoClassificacaoFinal() == 2 && e.FVerificaTerminalDIF;
    gravacao.codigoEmpresa = e.empresa();
    gravacao.estacao = e.ObterEstacaoTrabalho();
    m_envios = FilaRastreabilidade::enfileira(e.conexao(), gravacao);
}

void RastreabilidadeGravacao::enviaRastreabilidade()
{
    if (m_envios.isEmpty())
        return;
    // Woken before the checks, because a check that throws must not keep the queued requests from
    // being sent.
    if (acordarRemetente)
        acordarRemetente();
    // What the operator is told right away; the service is the sender's business.
    const QList<EnvioPendente> envios = std::exchange(m_envios, {});
    for (const EnvioPendente& envio : envios)
        m_conferencia->confere(e.conexao(), envio);
}
