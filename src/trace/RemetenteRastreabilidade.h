#pragma once

#include "data/Connection.h"
#include "trace/EnvioRastreabilidade.h"
#include "trace/FilaRastreabilidade.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTimer;
class TGlobal_Library;

// The sender of the plant's hand-off queue, living on a thread of its own with its own database
// session and, through the client, its own network access. It touches nothing of the screen and
// reports the queue's counts by a signal.
//
// It claims one request at a time in a short committed transaction (the record's share lock, the
// row's lock, the half checked still classified, the body built, then a lease), sends it with no
// transaction open, and marks it sent, waiting again after a growing pause, or failed. A station
// that dies holds nothing but its lease; when that runs out any sender claims the request again,
// so the service may see a request twice (at-least-once delivery). Failures to reach the service
// are retried without limit, a paused one tried now and then while the service stays away, and
// their pauses end at the first success of any sender; refusals are retried up
// to the plant's limit, then the request is failed and waits for a supervisor to send it again.
// When idle it deletes, a small batch at a time, the sent and cancelled rows past the plant's days.
class RemetenteRastreabilidade : public QObject {
    Q_OBJECT
public:
    struct Configuracao {
        Connection::Login login;
        QString estacao;
        int intervaloMs = 2000;          // how often it looks for other stations' requests
        double primeiraPausa = 5;        // seconds after a request's first failed round
        double pausaMaxima = 300;        // ceiling of the growing pause
        int prazoSegundos = 120;         // the lease: longer than the client's three attempts
        int expurgoIntervaloMs = 600000; // how often, when idle, it looks for old rows to delete
        int sondaMs = 5000; // while the service cannot be reached, how often a paused row is tried
    };
    using Fabrica = std::function<std::unique_ptr<EnvioRastreabilidade>()>;

    RemetenteRastreabilidade(Configuracao configuracao, Fabrica fabrica);
    ~RemetenteRastreabilidade() override;

    // From any thread: no request is taken after this; its thread's event loop ends once the
    // request in hand is done (ending it earlier would cut the client's wait for the service).
    void pedirParada();

    // Rows deleted by each purge batch.
    static constexpr int kLoteExpurgo = 500;

public Q_SLOTS:
    // On its thread: the session, the timer, the first round.
    void iniciar();
    // A save of this station queued requests, or a supervisor sent failed ones again: look now.
    void acordar();
    void encerrar();

Q_SIGNALS:
    void contagem(int aguardando, int falhas);

private:
    enum class Passo { Nenhum, Enviado, NaoEnviado };
    void ciclo();
    Passo enviarUm(bool sonda);
    Passo registrar(const EnvioPendente& envio, const EnvioRastreabilidade::Retorno& r);
    void recusa(const EnvioPendente& envio, qint64 marca, const QString& falha);
    void expurgar();
    void informarContagem();

    Configuracao m_configuracao;
    Fabrica m_fabrica;
    std::unique_ptr<EnvioRastreabilidade> m_envio;
    std::unique_ptr<TGlobal_Library> m_sessao;
    FilaRastreabilidade::Ajustes m_ajustes;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_ultimoExpurgo;
    QElapsedTimer m_ultimaSonda;
    bool m_ocupado = false;
    bool m_acordado = false;
    bool m_encerrarAoFim = false;
    bool m_foraDoAr = false; // the last exchange of this sender could not reach the service
    FilaRastreabilidade::Contagem m_ultimaContagem{-1, -1};
    // An outcome whose mark was cut by a lost session: marked first once the session is back,
    // rather than leaving the row to its lease.
    std::optional<std::pair<EnvioPendente, EnvioRastreabilidade::Retorno>> m_semMarca;
    std::atomic<bool> m_parar{false};
};
