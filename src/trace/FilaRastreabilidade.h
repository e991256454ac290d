#pragma once

#include "trace/EnvioRastreabilidade.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// The plant's queue of hand-offs to the traceability service (KOLMA_PEC.ENVIO_RASTREABILIDADE),
// shared by every station of the plant. The save writes its rows inside its own transaction. A
// sender claims one row at a time in a short transaction of its own ("being sent", its station,
// a lease), sends it with no transaction open and then marks it; a row whose lease ran out is
// claimed again by any sender. Only the earlier waiting rows of the same slaughter record hold a
// row back: records never wait for one another.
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

    // Rows that may be claimed now, in queue order (no lock taken): waiting and due, or being
    // sent past their lease, with no earlier waiting row of their record. A probe (a sender that
    // cannot reach the service, now and then) also takes rows paused after such failures.
    struct Candidato {
        qint64 id = 0;
        int idRegistroAbate = 0;
    };
    static QList<Candidato> candidatos(Connection& conexao, int limite, bool sonda = false);

    // Inside the claiming transaction, in the plant's lock order (record, then queue). The record
    // FOR SHARE, skipped while a save or a reversal holds it: nullopt then.
    struct Registro {
        bool classificadoA = false;
        bool classificadoB = false;
    };
    static std::optional<Registro> travaRegistro(Connection& conexao, int idRegistroAbate);
    // The row FOR UPDATE when it may still be claimed; skipped when another sender holds it.
    static std::optional<EnvioPendente> trava(Connection& conexao, qint64 id, bool sonda = false);
    // Whether the half a classification request carries is still classified.
    static bool vigente(const EnvioPendente& envio, const Registro& registro);
    // Not to be sent: its half was reversed.
    static void cancela(Connection& conexao, qint64 id);
    // Being sent by this station until the lease ends; the claim's mark, checked by what follows.
    static qint64 arrenda(Connection& conexao, qint64 id, const QString& estacao, int prazoSegundos);

    // After the exchange, each in autocommit and only while the claim is still this one (a
    // sender past its lease finds the row claimed by another): true when marked.
    static bool enviado(Connection& conexao, qint64 id, qint64 marca);
    // Waiting again after a failure to reach the service: due after the pause, without limit.
    static bool adiado(Connection& conexao, qint64 id, qint64 marca, double pausaSegundos,
                       const QString& falha);
    // A refusal (marca 0: found in the claiming transaction itself). Waiting again after the
    // pause, or failed once the refusals reach the limit.
    enum class Recusa { Perdida, Adiada, Falhou };
    static Recusa recusado(Connection& conexao, qint64 id, qint64 marca, double pausaSegundos,
                           const QString& falha, int limiteRecusas);
    // Back to waiting as it was, not an attempt (the station closing in the middle).
    static void devolve(Connection& conexao, qint64 id, qint64 marca);
    // A success: the service is there, so the rows waiting after failures to reach it are due now.
    static int retomaPausas(Connection& conexao);

    // Requests waiting (or being sent) and failed, in the whole plant's queue.
    struct Contagem {
        int aguardando = 0;
        int falhas = 0;
        bool operator==(const Contagem&) const = default;
    };
    static Contagem contagem(Connection& conexao);

    // The waiting and failed requests, failed first, then in queue order.
    struct Item {
        qint64 id = 0;
        int idRegistroAbate = 0;
        QString descricao; // the half: "Registro 12 - Banda 2" or "Registro 12 - Peso de resgate"
        QString situacao;  // 'P', 'S' or 'F'
        QDateTime criacao;
        int tentativas = 0;
        QString ultimaFalha;
    };
    static QList<Item> lista(Connection& conexao, int limite = 500);
    // Failed requests waiting again with a clean count, due now. The number taken.
    static int reenvia(Connection& conexao, const QList<qint64>& ids);

    // Sent and cancelled rows older than the days given, at most lote of them.
    static int expurga(Connection& conexao, int dias, int lote);

    // The plant's settings: refusals before a request is failed; days sent rows are kept.
    struct Ajustes {
        int limiteRecusas = 5;
        int diasGuardados = 90;
    };
    static Ajustes ajustes(Connection& conexao);

    // The growing pause after a request's n-th failed round: the first pause doubled each time,
    // up to the ceiling.
    static double pausa(int tentativas, double primeira, double maxima);
};
