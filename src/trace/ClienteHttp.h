#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

// Synchronous HTTP over Qt Network for the service clients: waits in a local event loop on the
// calling thread (which owns the access manager), bounded by a connect time-out, a read time-out
// that restarts whenever data moves, and a ceiling for the whole exchange. https uses the
// system's certificate store (the process's default TLS configuration). A thread asked to stop
// (QThread::requestInterruption) ends its exchange within kVigiaMs.
class ClienteHttp {
public:
    using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;

    struct Resposta {
        int status = 0;
        QString corpo; // decoded by the answer's character set (UTF-8 when it names none)
    };

    static constexpr int kVigiaMs = 50;

    ClienteHttp(int conexaoMs = 1000, int leituraMs = 1000, int totalMs = 10000);

    // An answer with any HTTP status returns; a failure to get one (refused, unreachable, time-out,
    // TLS) throws AppError. Refused or unreachable hosts say "Socket Error" in their message.
    Resposta executar(const QByteArray& metodo, const QUrl& url, const Cabecalhos& cabecalhos,
                      const QByteArray& corpo = {});

private:
    QNetworkAccessManager m_rede;
    int m_conexaoMs;
    int m_leituraMs;
    int m_totalMs;
};
