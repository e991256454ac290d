#pragma once

#include "data/Connection.h"
#include "trace/EnvioRastreabilidade.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QTimer;
class TGlobal_Library;

// The sender of the plant's hand-off queue, living on a thread of its own: its own two database
// sessions (one holds the row lock of the request in hand, the other runs the queries, the
// client and its log) and, through the client, its own network access. It touches nothing of
// the screen and reports the number of waiting requests by a signal.
//
// A request stays locked only while it is being sent: another station's sender skips it, and a
// station that dies mid-send loses its session and with it the lock, so the next sender takes
// the request again. A request that the service did not take waits again with a growing pause,
// and holds back those after it, so that after an outage they arrive in the order of the saves.
class RemetenteRastreabilidade : public QObject {
    Q_OBJECT
public:
    struct Configuracao {
        Connection::Login login;
        QString estacao;
        int intervaloMs = 2000;   // how often it looks for other stations' requests
        double primeiraPausa = 5; // seconds after a request's first failed round
        double pausaMaxima = 300; // ceiling of the growing pause
    };
    using Fabrica = std::function<std::unique_ptr<EnvioRastreabilidade>()>;

    RemetenteRastreabilidade(Configuracao configuracao, Fabrica fabrica);
    ~RemetenteRastreabilidade() override;

    // From any thread: no request is taken after this; its thread's event loop ends once the
    // request in hand is done (ending it earlier would cut the client's wait for the service).
    void pedirParada();

public Q_SLOTS:
    // On its thread: the sessions, the timer, the first round.
    void iniciar();
    // A save of this station queued requests: look now.
    void acordar();
    void encerrar();

Q_SIGNALS:
    void pendentes(int quantidade);

private:
    enum class Passo { Nenhum, Enviado, NaoEnviado };
    void ciclo();
    Passo enviarUm();
    void abrirSessoes();

    Configuracao m_configuracao;
    Fabrica m_fabrica;
    std::unique_ptr<EnvioRastreabilidade> m_envio;
    std::unique_ptr<TGlobal_Library> m_trava;
    std::unique_ptr<TGlobal_Library> m_trabalho;
    QTimer* m_timer = nullptr;
    bool m_ocupado = false;
    bool m_acordado = false;
    bool m_encerrarAoFim = false;
    int m_ultimaContagem = -1;
    std::atomic<bool> m_parar{false};
};
