#include "trace/RemetenteRastreabilidade.h"

#include "data/AppError.h"
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "platform/Log.h"

#include <QAtomicInteger>
#include <QThread>
#include <QTimer>

namespace {
// A few requests, then back to the event loop, so a stop request is seen in time.
constexpr int kPorRodada = 20;
// Rows looked at per claim: the first ones may be taken by other stations meanwhile.
constexpr int kCandidatos = 16;
// Batches of one purge at most, so an idle round stays short.
constexpr int kLotesPorExpurgo = 10;
// The claiming transaction never waits on anything outside the database; should this station
// die inside it, the server ends it after this.
const QString kAjusteTransacao = QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = '60s'");

QString nomeSessao()
{
    static QAtomicInteger<int> seq;
    return QStringLiteral("RemetenteRastreabilidade_%1").arg(seq.fetchAndAddRelaxed(1));
}

void executar(Connection& c, const QString& sql)
{
    Query(c, sql).exec();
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
    m_sessao = std::make_unique<TGlobal_Library>(nomeSessao());
    m_sessao->DBXConnection.setLogin(m_configuracao.login);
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
    if (m_ocupado)
        m_acordado = true;
    else
        m_timer->start(0);
}

void RemetenteRastreabilidade::ciclo()
{
    if (m_ocupado || m_parar)
        return;
    m_ocupado = true;
    m_acordado = false;
    int espera = m_configuracao.intervaloMs;
    Connection& c = m_sessao->DBXConnection;
    try {
        if (!c.isOpen())
            c.open();
        else
            c.ensureUsable();
        m_ajustes = FilaRastreabilidade::ajustes(c);
        if (m_semMarca) {
            const auto [envio, retorno] = *m_semMarca;
            registrar(envio, retorno);
            m_semMarca.reset();
        }
        Passo passo = Passo::Nenhum;
        for (int i = 0; i < kPorRodada && !m_parar; ++i) {
            // Away from the service, every row may be in a long pause: one of them, now and then,
            // finds out when it is back (and its success ends every pause).
            const bool sonda =
                m_foraDoAr && (!m_ultimaSonda.isValid() || m_ultimaSonda.elapsed() >= m_configuracao.sondaMs);
            if (sonda)
                m_ultimaSonda.start();
            passo = enviarUm(sonda);
            informarContagem();
            if (passo != Passo::Enviado)
                break;
        }
        if (passo == Passo::Enviado)
            espera = 0;
        else if (passo == Passo::Nenhum && !m_parar)
            expurgar();
    } catch (const AppError& falha) {
        // The database went away: the session is tried again on the next round; a request
        // claimed meanwhile waits for its lease to run out.
        c.rollback();
        qCDebug(lcTrace) << "rodada do envio de rastreabilidade interrompida:" << falha.message();
    }
    m_ocupado = false;
    if (m_encerrarAoFim)
        thread()->quit();
    if (m_parar)
        return;
    m_timer->start(m_acordado ? 0 : espera);
}

RemetenteRastreabilidade::Passo RemetenteRastreabilidade::enviarUm(bool sonda)
{
    Connection& c = m_sessao->DBXConnection;
    for (const FilaRastreabilidade::Candidato& candidato :
         FilaRastreabilidade::candidatos(c, kCandidatos, sonda)) {
        if (m_parar)
            return Passo::NaoEnviado;
        EnvioPendente envio;
        QString falhaPreparo;
        c.beginTransaction(kAjusteTransacao);
        try {
            // Record first, then the row: the plant's lock order. Either held by someone else
            // (a save, a reversal, another sender) means another candidate.
            const std::optional<FilaRastreabilidade::Registro> registro =
                FilaRastreabilidade::travaRegistro(c, candidato.idRegistroAbate);
            const std::optional<EnvioPendente> tomado =
                registro ? FilaRastreabilidade::trava(c, candidato.id, sonda) : std::nullopt;
            if (!tomado) {
                c.rollback();
                continue;
            }
            envio = *tomado;
            if (!FilaRastreabilidade::vigente(envio, *registro)) {
                // Reversed after it was queued: not sent.
                FilaRastreabilidade::cancela(c, envio.id);
                c.commit();
                return Passo::Enviado;
            }
            executar(c, QStringLiteral("SAVEPOINT PREPARO_ENVIO"));
            try {
                m_envio->prepara(c, envio);
            } catch (const DbError& falha) {
                if (falha.isConnectionLost())
                    throw;
                executar(c, QStringLiteral("ROLLBACK TO SAVEPOINT PREPARO_ENVIO"));
                falhaPreparo = falha.message();
            } catch (const AppError& falha) {
                executar(c, QStringLiteral("ROLLBACK TO SAVEPOINT PREPARO_ENVIO"));
                falhaPreparo = falha.message();
            }
            if (!falhaPreparo.isEmpty()) {
                // A configuration or data fault: a refusal of this request, not of the others.
                recusa(envio, 0, falhaPreparo);
                c.commit();
                return Passo::Enviado;
            }
            envio.marca = FilaRastreabilidade::arrenda(c, envio.id, m_configuracao.estacao,
                                                       m_configuracao.prazoSegundos);
            c.commit();
        } catch (...) {
            c.rollback();
            throw;
        }

        // No transaction open from here on: the exchange may take the client's whole wait.
        EnvioRastreabilidade::Retorno r;
        try {
            r = m_envio->envia(c, envio);
        } catch (const DbError& falha) {
            if (falha.isConnectionLost())
                throw;
            r = {EnvioRastreabilidade::Resultado::Recusado, falha.message()};
        } catch (const AppError& falha) {
            r = {EnvioRastreabilidade::Resultado::Recusado, falha.message()};
        } catch (const std::exception& falha) {
            r = {EnvioRastreabilidade::Resultado::Recusado, QString::fromUtf8(falha.what())};
        }
        if (r.resultado != EnvioRastreabilidade::Resultado::Enviado && m_parar) {
            // Cut short by the station closing: not an attempt; it waits as it was.
            FilaRastreabilidade::devolve(c, envio.id, envio.marca);
            return Passo::NaoEnviado;
        }
        try {
            return registrar(envio, r);
        } catch (const DbError& falha) {
            if (falha.isConnectionLost())
                m_semMarca.emplace(envio, r);
            throw;
        }
    }
    return Passo::Nenhum;
}

RemetenteRastreabilidade::Passo RemetenteRastreabilidade::registrar(const EnvioPendente& envio,
                                                                    const EnvioRastreabilidade::Retorno& r)
{
    Connection& c = m_sessao->DBXConnection;
    switch (r.resultado) {
    case EnvioRastreabilidade::Resultado::Enviado:
        qCInfo(lcTrace).noquote() << "envio" << envio.id << "registro" << envio.idRegistroAbate << "banda"
                                  << envio.nrBanda << "enviado";
        if (!FilaRastreabilidade::enviado(c, envio.id, envio.marca))
            qCInfo(lcTrace) << "envio" << envio.id
                            << "aceito depois do fim do prazo: outra estação o envia de novo";
        if (m_foraDoAr) {
            m_foraDoAr = false;
            qCWarning(lcTrace) << "o serviço de rastreabilidade voltou a responder";
        }
        // The service is back: whatever waits after failing to reach it goes now.
        FilaRastreabilidade::retomaPausas(c);
        return Passo::Enviado;
    case EnvioRastreabilidade::Resultado::NaoEnviado:
        qCInfo(lcTrace).noquote() << "envio" << envio.id << "registro" << envio.idRegistroAbate << "banda"
                                  << envio.nrBanda << "aguarda nova tentativa:" << r.falha;
        FilaRastreabilidade::adiado(c, envio.id, envio.marca,
                                    FilaRastreabilidade::pausa(envio.tentativas - envio.recusas + 1,
                                                               m_configuracao.primeiraPausa,
                                                               m_configuracao.pausaMaxima),
                                    r.falha);
        if (!m_foraDoAr) {
            m_foraDoAr = true;
            qCWarning(lcTrace).noquote()
                << "o serviço de rastreabilidade não responde; os envios esperam:" << r.falha;
        }
        // The others would meet the same: the next round tries again.
        return Passo::NaoEnviado;
    case EnvioRastreabilidade::Resultado::Recusado:
        qCInfo(lcTrace).noquote() << "envio" << envio.id << "registro" << envio.idRegistroAbate << "banda"
                                  << envio.nrBanda << "recusado:" << r.falha;
        recusa(envio, envio.marca, r.falha);
        return Passo::Enviado;
    }
    return Passo::NaoEnviado;
}

void RemetenteRastreabilidade::recusa(const EnvioPendente& envio, qint64 marca, const QString& falha)
{
    const FilaRastreabilidade::Recusa resultado = FilaRastreabilidade::recusado(
        m_sessao->DBXConnection, envio.id, marca,
        FilaRastreabilidade::pausa(envio.recusas + 1, m_configuracao.primeiraPausa,
                                   m_configuracao.pausaMaxima),
        falha, m_ajustes.limiteRecusas);
    if (resultado == FilaRastreabilidade::Recusa::Falhou)
        qCWarning(lcTrace).noquote() << QStringLiteral("envio %1 à rastreabilidade (registro %2, %3 %4) "
                                                       "falhou após %5 recusas: %6")
                                            .arg(envio.id)
                                            .arg(envio.idRegistroAbate)
                                            .arg(envio.tipo == EnvioPendente::Tipo::PesoResgate
                                                     ? QStringLiteral("peso de resgate, banda")
                                                     : QStringLiteral("banda"))
                                            .arg(envio.nrBanda)
                                            .arg(envio.recusas + 1)
                                            .arg(falha);
}

void RemetenteRastreabilidade::expurgar()
{
    if (m_ultimoExpurgo.isValid() && m_ultimoExpurgo.elapsed() < m_configuracao.expurgoIntervaloMs)
        return;
    m_ultimoExpurgo.start();
    for (int i = 0; i < kLotesPorExpurgo && !m_parar; ++i) {
        if (FilaRastreabilidade::expurga(m_sessao->DBXConnection, m_ajustes.diasGuardados, kLoteExpurgo) <
            kLoteExpurgo)
            break;
    }
}

void RemetenteRastreabilidade::informarContagem()
{
    const FilaRastreabilidade::Contagem c = FilaRastreabilidade::contagem(m_sessao->DBXConnection);
    if (c == m_ultimaContagem)
        return;
    m_ultimaContagem = c;
    Q_EMIT contagem(c.aguardando, c.falhas);
}
