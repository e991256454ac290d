#include "trace/EnvioEmSegundoPlano.h"

#include "platform/Log.h"

#include <QThread>

#include <vector>

namespace {
// Senders that had not ended within their stop's wait. The library's code runs on their threads
// until they end, so the library must not go before them (see aguardarEncerramento). Touched only
// on the screen's thread.
std::vector<QThread*>& atrasados()
{
    static std::vector<QThread*> threads;
    return threads;
}
} // namespace

EnvioEmSegundoPlano::EnvioEmSegundoPlano(RemetenteRastreabilidade::Configuracao configuracao,
                                         RemetenteRastreabilidade::Fabrica fabrica, QObject* parent)
    : QObject(parent), m_configuracao(std::move(configuracao)), m_fabrica(std::move(fabrica))
{
}

EnvioEmSegundoPlano::~EnvioEmSegundoPlano()
{
    parar();
}

void EnvioEmSegundoPlano::iniciar()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("RemetenteRastreabilidade"));
    m_remetente = new RemetenteRastreabilidade(m_configuracao, m_fabrica);
    m_remetente->moveToThread(m_thread);
    RemetenteRastreabilidade* remetente = m_remetente;
    connect(m_thread, &QThread::started, remetente, &RemetenteRastreabilidade::iniciar);
    // Its sessions belong to its thread: they end there, after its event loop.
    connect(
        m_thread, &QThread::finished, remetente, [remetente] { delete remetente; }, Qt::DirectConnection);
    connect(remetente, &RemetenteRastreabilidade::contagem, this, &EnvioEmSegundoPlano::contagem,
            Qt::QueuedConnection);
    m_thread->start();
}

void EnvioEmSegundoPlano::acordar()
{
    if (m_remetente)
        QMetaObject::invokeMethod(m_remetente, &RemetenteRastreabilidade::acordar, Qt::QueuedConnection);
}

bool EnvioEmSegundoPlano::parar(int esperaMs)
{
    if (!m_thread)
        return true;
    QThread* thread = m_thread;
    m_thread = nullptr;
    // Once asked to stop, the sender may end and free itself at any moment: nothing of it is
    // touched after the request.
    disconnect(m_remetente, nullptr, this, nullptr);
    // Ends a service exchange in hand at once; a database statement in hand ends on its own.
    thread->requestInterruption();
    std::exchange(m_remetente, nullptr)->pedirParada();
    if (thread->wait(QDeadlineTimer(esperaMs))) {
        delete thread;
        return true;
    }
    qCWarning(lcTrace) << "o envio de rastreabilidade não terminou em" << esperaMs
                       << "ms; a estação fecha e ele termina sozinho";
    atrasados().push_back(thread);
    return false;
}

void EnvioEmSegundoPlano::aguardarNaSaida(QThread* thread)
{
    atrasados().push_back(thread);
}

bool EnvioEmSegundoPlano::aguardarEncerramento(int esperaMs)
{
    const QDeadlineTimer prazo(esperaMs);
    std::vector<QThread*>& threads = atrasados();
    while (!threads.empty()) {
        if (!threads.back()->wait(prazo)) {
            qCWarning(lcTrace) << "o envio de rastreabilidade ainda não terminou: a biblioteca não pode "
                                  "ser descarregada com segurança";
            return false;
        }
        delete threads.back();
        threads.pop_back();
    }
    return true;
}
