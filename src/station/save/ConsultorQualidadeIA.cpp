#include "station/save/ConsultorQualidadeIA.h"

#include "data/AppError.h"
#include "data/Global_Library.h"
#include "trace/EnvioEmSegundoPlano.h"

#include <QAtomicInteger>
#include <QThread>

#include <optional>
#include <utility>

namespace {
// The part that lives on the worker thread.
class TrabalhoQualidadeIA : public QObject {
    Q_OBJECT
public:
    using Fabrica = ConsultorQualidadeIA::Fabrica;
    TrabalhoQualidadeIA(Connection::Login login, Fabrica fabrica)
        : m_login(std::move(login)), m_fabrica(std::move(fabrica))
    {
    }

    // One question at a time: the client waits for the service in its own loop, where the next
    // question can arrive; it is kept (the newest only) and asked once this one is answered,
    // rather than run inside this one's wait, where this one's time-out would run on.
    void consultar(int numero, const QualidadeIA::Pergunta& pergunta)
    {
        if (m_ocupado) {
            m_proxima = std::make_pair(numero, pergunta);
            return;
        }
        m_ocupado = true;
        std::optional<std::pair<int, QualidadeIA::Pergunta>> vez = std::make_pair(numero, pergunta);
        while (vez) {
            emitir(vez->first, responder(vez->second));
            vez = std::exchange(m_proxima, std::nullopt);
        }
        m_ocupado = false;
    }

Q_SIGNALS:
    void respondida(int numero, const QString& texto, const QString& falha);

private:
    void emitir(int numero, const QualidadeIA::Resposta& r) { Q_EMIT respondida(numero, r.texto, r.falha); }

    QualidadeIA::Resposta responder(const QualidadeIA::Pergunta& pergunta)
    {
        QualidadeIA::Resposta r;
        try {
            if (!m_sessao) {
                static QAtomicInteger<int> seq;
                m_sessao = std::make_unique<TGlobal_Library>(
                    QStringLiteral("ConsultorQualidadeIA_%1").arg(seq.fetchAndAddRelaxed(1)));
                m_sessao->DBXConnection.setLogin(m_login);
                m_consulta = m_fabrica();
            }
            Connection& c = m_sessao->DBXConnection;
            if (!c.isOpen())
                c.open();
            else
                c.ensureUsable();
            r = m_consulta->consulta(c, pergunta);
        } catch (const AppError& falha) {
            r.texto.clear();
            r.falha = falha.message();
        }
        return r;
    }

    bool m_ocupado = false;
    std::optional<std::pair<int, QualidadeIA::Pergunta>> m_proxima;
    Connection::Login m_login;
    Fabrica m_fabrica;
    std::unique_ptr<TGlobal_Library> m_sessao;
    std::unique_ptr<QualidadeIA::Consulta> m_consulta;
};
} // namespace

ConsultorQualidadeIA::ConsultorQualidadeIA(Connection::Login login, Fabrica fabrica, QObject* parent)
    : QObject(parent)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("ConsultorQualidadeIA"));
    auto* trabalho = new TrabalhoQualidadeIA(std::move(login), std::move(fabrica));
    trabalho->moveToThread(m_thread);
    m_trabalho = trabalho;
    // Queued to the screen's thread; gone with this object, so a late answer finds nobody.
    connect(trabalho, &TrabalhoQualidadeIA::respondida, this, &ConsultorQualidadeIA::respondida,
            Qt::QueuedConnection);
    connect(
        m_thread, &QThread::finished, trabalho, [trabalho] { delete trabalho; }, Qt::DirectConnection);
    m_thread->start();
}

ConsultorQualidadeIA::~ConsultorQualidadeIA()
{
    // The quit waits behind a question in hand (it is queued after it).
    // An exchange in hand ends within the client's watch; the quit waits behind it.
    QThread* thread = m_thread;
    thread->requestInterruption();
    QMetaObject::invokeMethod(
        m_trabalho, [thread] { thread->quit(); }, Qt::QueuedConnection);
    if (thread->wait(QDeadlineTimer(3000)))
        delete thread;
    else
        EnvioEmSegundoPlano::aguardarNaSaida(thread); // the library's exit waits for it
}

int ConsultorQualidadeIA::perguntar(const QualidadeIA::Pergunta& pergunta)
{
    const int numero = ++m_numero;
    auto* trabalho = static_cast<TrabalhoQualidadeIA*>(m_trabalho);
    QMetaObject::invokeMethod(
        trabalho, [trabalho, numero, pergunta] { trabalho->consultar(numero, pergunta); },
        Qt::QueuedConnection);
    return numero;
}

#include "ConsultorQualidadeIA.moc"
