#pragma once

#include "trace/EnvioRastreabilidade.h"

#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// The plant's queue of hand-offs to the traceability service (KOLMA_PEC.ENVIO_RASTREABILIDADE),
// shared by every station of the plant. The save writes its rows inside its own transaction; the
// senders take them one at a time, in order, each under a row lock that others skip.
class FilaRastreabilidade {
public:
    struct Gravacao {
        QVariant idRegistroAbate;
        QVariant idLoteAbate;
        QString banda; // "A", "B" or "AB"
        bool dif = false;
        bool pesoResgate = false; // a DIF station in classification mode 2
        int codigoEmpresa = 0;
        QString estacao;
    };

    // The requests of one save: half 1; half 2 after it for "B" and "AB"; then the rescue
    // weight. One plain INSERT inside the caller's transaction: it waits on no lock of others.
    static QList<EnvioPendente> enfileira(Connection& conexao, const Gravacao& gravacao);

    // Inside the caller's transaction: the first waiting request that is due and that no
    // earlier request in its pause holds back, locked FOR UPDATE; requests other senders hold
    // are skipped. Nothing when none.
    static std::optional<EnvioPendente> toma(Connection& conexao);
    static void enviado(Connection& conexao, qint64 id, const QString& estacao);
    // Back to waiting after a failure, due again after the pause.
    static void adiado(Connection& conexao, qint64 id, double pausaSegundos, const QString& falha);

    // Requests still waiting in the plant's queue.
    static int pendentes(Connection& conexao);

    // The growing pause after a request's n-th failed round: the first pause doubled each time,
    // up to the ceiling.
    static double pausa(int tentativas, double primeira, double maxima);
};
