#include "trace/RemetenteRastreabilidade.h"

#include "data/AppError.h"
#include "data/Global_Library.h"
#include "platform/Log.h"
#include "trace/FilaRastreabilidade.h"

#include <QAtomicInteger>
#include <QThread>
#include <QTimer>

namespace {
// A few requests, then back to the event loop, so a stop request is seen in time.
constexpr int kPorRodada = 20;

QString nomeSessao(const char* papel)
{
    static QAtomicInteger<int> seq;
    return QStringLiteral("RemetenteRastreabilidade_%1_%2")
        .arg(QLatin1String(papel))
        .arg(seq.fetchAndAddRelaxed(1));
}
} // namespace

RemetenteRastreabilidade::RemetenteRastreabilidade(Configuracao configuracao, Fabrica fabrica)
    : m_configuracao(std::move(configuracao)), m_fabrica(std::move(fabrica))
{
}

RemetenteRastreabilidade::~RemetenteRastreabilidade() = default;

void RemetenteRastreabilidade::iniciar()
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &RemetenteRastreabilidade::ciclo);
    m_envio = m_fabrica();
    m_trava = std::make_unique<TGlobal_Library>(nomeSessao("trava"));
    m_trabalho = std::make_unique<TGlobal_Library>(nomeSessao("trabalho"));
    m_trava->DBXConnection.setLogin(m_configuracao.login);
    m_trabalho->DBXConnection.setLogin(m_configuracao.login);
    m_timer->start(0);
}

void RemetenteRastreabilidade::pedirParada()
{
    m_parar = true;
    QMetaObject::invokeMethod(this, &RemetenteRastreabilidade::encerrar, Qt::QueuedConnection);
}

void RemetenteRastreabilidade::encerrar()
{
    // Only this ends the thread (which frees this object): it runs after pedirParada() is done.
    if (m_ocupado)
        m_encerrarAoFim = true;
    else
        thread()->quit();
}

void RemetenteRastreabilidade::acordar()
{
    if (m_parar || !m_timer)
        return;
    // The client waits for the service in a local event loop, where this call can land.
    if (m_ocupado)
        m_acordado = true;
    else
        m_timer->start(0);
}

void RemetenteRastreabilidade::abrirSessoes()
{
    for (TGlobal_Library* sessao : {m_trava.get(), m_trabalho.get()}) {
        if (!sessao->DBXConnection.isOpen())
            sessao->DBXConnection.open();
        else
            sessao->DBXConnection.ensureUsable();
    }
}

void RemetenteRastreabilidade::ciclo()
{
    if (m_ocupado || m_parar)
        return;
    m_ocupado = true;
    m_acordado = false;
    int espera = m_configuracao.intervaloMs;
    try {
        abrirSessoes();
        Passo passo = Passo::Nenhum;
        for (int i = 0; i < kPorRodada && !m_parar; ++i) {
            passo = enviarUm();
            const int contagem = FilaRastreabilidade::pendentes(m_trabalho->DBXConnection);
            if (contagem != m_ultimaContagem) {
                m_ultimaContagem = contagem;
                Q_EMIT pendentes(contagem);
            }
            if (passo != Passo::Enviado)
                break;
        }
        if (passo == Passo::Enviado)
            espera = 0;
    } catch (const AppError&) {
        // The database went away: the sessions are tried again on the next round.
        m_trava->DBXConnection.rollback();
    }
    m_ocupado = false;
    if (m_encerrarAoFim)
        thread()->quit();
    if (m_parar)
        return;
    m_timer->start(m_acordado ? 0 : espera);
}

RemetenteRastreabilidade::Passo RemetenteRastreabilidade::enviarUm()
{
    Connection& trava = m_trava->DBXConnection;
    trava.beginTransaction();
    std::optional<EnvioPendente> envio;
    try {
        envio = FilaRastreabilidade::toma(trava);
    } catch (...) {
        trava.rollback();
        throw;
    }
    if (!envio) {
        trava.rollback();
        return Passo::Nenhum;
    }
    EnvioRastreabilidade::Retorno r;
    try {
        r = m_envio->envia(m_trabalho->DBXConnection, *envio);
    } catch (const AppError& falha) {
        r = {EnvioRastreabilidade::Resultado::NaoEnviado, falha.message()};
    } catch (const std::exception& falha) {
        r = {EnvioRastreabilidade::Resultado::NaoEnviado, QString::fromUtf8(falha.what())};
    }
    if (r.resultado != EnvioRastreabilidade::Resultado::Enviado && m_parar) {
        // Cut short by the station closing: not an attempt; it stays as it was for the next sender.
        trava.rollback();
        return Passo::NaoEnviado;
    }
    try {
        if (r.resultado == EnvioRastreabilidade::Resultado::Enviado)
            FilaRastreabilidade::enviado(trava, envio->id, m_configuracao.estacao);
        else
            FilaRastreabilidade::adiado(trava, envio->id,
                                        FilaRastreabilidade::pausa(envio->tentativas + 1,
                                                                   m_configuracao.primeiraPausa,
                                                                   m_configuracao.pausaMaxima),
                                        r.falha);
        trava.commit();
    } catch (...) {
        trava.rollback();
        throw;
    }
    qCInfo(lcTrace).noquote()
        << "envio" << envio->id << "registro" << envio->idRegistroAbate << "banda" << envio->nrBanda
        << (r.resultado == EnvioRastreabilidade::Resultado::Enviado
                ? QStringLiteral("enviado")
                : QStringLiteral("aguarda nova tentativa %1: %2").arg(envio->tentativas + 1).arg(r.falha));
    return r.resultado == EnvioRastreabilidade::Resultado::Enviado ? Passo::Enviado : Passo::NaoEnviado;
}
