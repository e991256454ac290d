/*
 * Carries out one HTTP exchange at a time and returns its answer as decoded text. executar starts
 * an asynchronous request and waits in a local event loop until the reply finishes, a deadline
 * timer aborts it or a watchdog timer sees that the thread should stop. Both timers record their
 * reason before aborting, and that text decides afterwards whether the outcome is the caller's
 * error or the network's. Any answer with a status, 404 and 500 included, goes back to the caller.
 */
#include "trace/ClienteHttp.h"

#include "data/AppError.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

namespace {
QString decodificar(const QByteArray& bytes, const QByteArray& contentType)
{
    // For "text/plain; charset="iso-8859-1"" the second part is trimmed, cut after its first 8
    // characters and stripped of quotes. A name the decoder does not know falls through to UTF-8.
    QByteArray charset;
    for (const QByteArray& parte : contentType.split(';')) {
        const QByteArray p = parte.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

bool falhaDeSocket(QNetworkReply::NetworkError erro)
{
    // Decides only whether the message gets the "Socket Error" prefix. Time-outs and interruptions
    // do not get this far, as executar throws their own text first.
    switch (erro) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

// A thread asked to end (the station closing) gives up its exchange at once.
bool interrompido()
{
    return QThread::currentThread()->isInterruptionRequested();
}
const char* const kInterrompido = "Envio interrompido: a estação está fechando.";
} // namespace

ClienteHttp::ClienteHttp(int conexaoMs, int leituraMs, int totalMs)
    : m_conexaoMs(conexaoMs), m_leituraMs(leituraMs), m_totalMs(totalMs)
{
    // Every exchange stands alone: no connection kept open between a service's requests.
    m_rede.setAutoDeleteReplies(false);
}

ClienteHttp::Resposta ClienteHttp::executar(const QByteArray& metodo, const QUrl& url,
                                            const Cabecalhos& cabecalhos, const QByteArray& corpo)
{
    // A host is required as well as a valid URL. The message leaves out user information, so
    // credentials written into the address do not reach a log or screen.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw AppError(
            QStringLiteral("Endereço do serviço inválido: %1").arg(url.toString(QUrl::RemoveUserInfo)));
    if (interrompido())
        throw AppError(QString::fromUtf8(kInterrompido));

    QNetworkRequest request(url);
    for (const auto& [nome, valor] : cabecalhos)
        request.setRawHeader(nome, valor);
    // Redirects are not followed: a 302 comes back to the caller as the answer, and the request's
    // headers go to no other address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Connection", "close");

    // The request reads from this buffer while it is sent, so it must outlive the reply, which is
    // deleted before the function returns.
    QBuffer dados;
    dados.setData(corpo);
    dados.open(QIODevice::ReadOnly);
    QNetworkReply* reply =
        m_rede.sendCustomRequest(request, metodo, corpo.isEmpty() && metodo == "GET" ? nullptr : &dados);

    QEventLoop loop;
    QTimer prazo;
    prazo.setSingleShot(true);
    // Starts as the connection message; the first sign of progress replaces it, so the text thrown
    // names the phase that ran out of time.
    QString esgotado = QStringLiteral("Tempo esgotado ao conectar a %1.")
                           .arg(url.adjusted(QUrl::RemoveUserInfo).authority());
    QString motivo;
    QElapsedTimer total;
    total.start();

    auto esperarLeitura = [&] {
        esgotado = QStringLiteral("Tempo esgotado aguardando a resposta de %1.")
                       .arg(url.adjusted(QUrl::RemoveUserInfo).authority());
        // With a read limit of 1000 ms and a total of 10000, progress at 9600 ms leaves only 400.
        // The lower bound of 1 keeps an overdrawn total from giving a zero or negative interval.
        prazo.start(qMax(1, qMin<int>(m_leituraMs, int(m_totalMs - total.elapsed()))));
    };
    QObject::connect(&prazo, &QTimer::timeout, &loop, [&] {
        // Set before abort, because abort finishes the reply and ends the loop; a filled motivo
        // marks the stop as ours.
        motivo = esgotado;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, esperarLeitura);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, esperarLeitura);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, esperarLeitura);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, esperarLeitura);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &loop, [&] {
        // The test for an empty motivo keeps an earlier time-out as the reported reason.
        if (interrompido() && motivo.isEmpty()) {
            motivo = QString::fromUtf8(kInterrompido);
            reply->abort();
        }
    });
    vigia.start(kVigiaMs);
    prazo.start(qMin(m_conexaoMs, m_totalMs));
    // A reply that has already finished would not signal again, and the loop would wait for
    // nothing. User input is held back meanwhile, so a click cannot start another action inside
    // this wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    prazo.stop();
    vigia.stop();

    // Everything needed is taken from the reply before it is deleted, and it is deleted before any
    // throw, since the manager does not delete replies itself.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError erro = reply->error();
    const QString erroTexto = reply->errorString();
    Resposta resposta;
    if (motivo.isEmpty() && status.isValid()) {
        resposta.status = status.toInt();
        resposta.corpo = decodificar(reply->readAll(), reply->rawHeader("Content-Type"));
    }
    delete reply;
    if (!motivo.isEmpty())
        throw AppError(motivo);
    if (!status.isValid()) {
        if (falhaDeSocket(erro))
            throw AppError(QStringLiteral("Socket Error: ") + erroTexto);
        throw AppError(erroTexto);
    }
    return resposta;
}
