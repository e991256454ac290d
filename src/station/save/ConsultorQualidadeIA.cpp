#include "station/save/ConsultorQualidadeIA.h"

#include "data/AppError.h"
#include "data/Global_Library.h"

#include <QAtomicInteger>
#include <QThread>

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

    void consultar(int numero, const QualidadeIA::Pergunta& pergunta)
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
        Q_EMIT respondida(numero, r.texto, r.falha);
    }

Q_SIGNALS:
    void respondida(int numero, const QString& texto, const QString& falha);

private:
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
    QThread* thread = m_thread;
    QMetaObject::invokeMethod(
        m_trabalho, [thread] { thread->quit(); }, Qt::QueuedConnection);
    if (thread->wait(QDeadlineTimer(3000)))
        delete thread;
    else
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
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
