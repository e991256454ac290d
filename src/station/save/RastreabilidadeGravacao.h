#pragma once

#include "trace/EnvioRastreabilidade.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class EstacaoClassificacao;
class GravacaoClassificacao;

// The save's side of the hand-off to the traceability service. Inside the save's transaction,
// when ECOTRACE is registered (Q_TestaMetodo), the save's requests join the plant's queue; right
// after the commit the station checks, without the network, what would stop them (registry,
// port, resource, the queries) and throws the operator's text when something does. The sending
// itself is the sender's, woken through acordarRemetente.
class RastreabilidadeGravacao {
public:
    RastreabilidadeGravacao(GravacaoClassificacao& gravacao, EstacaoClassificacao& estacao,
                            std::unique_ptr<EnvioRastreabilidade> conferencia);
    ~RastreabilidadeGravacao();
    RastreabilidadeGravacao(const RastreabilidadeGravacao&) = delete;
    RastreabilidadeGravacao& operator=(const RastreabilidadeGravacao&) = delete;

    static QString sqlTestaMetodo();
    // Q_TestaMetodo: opened when the screen is shown, closed when it closes.
    void abrirTestaMetodo();
    void fecharTestaMetodo() { m_testaMetodoAberto = false; }
    bool testaMetodoAberto() const { return m_testaMetodoAberto; }
    // ECOTRACE is active when the query has a row; the save reopens it only when closed.
    bool ecoTraceAtivo();

    // The requests the last save queued (empty when it queued none).
    const QList<EnvioPendente>& ultimosEnvios() const { return m_envios; }

    std::function<void()> acordarRemetente;

private:
    void registraEnvio();
    void enviaRastreabilidade();

    GravacaoClassificacao& g;
    EstacaoClassificacao& e;
    std::unique_ptr<EnvioRastreabilidade> m_conferencia;
    bool m_testaMetodoAberto = false;
    int m_linhasTestaMetodo = 0;
    QList<EnvioPendente> m_envios;
};
