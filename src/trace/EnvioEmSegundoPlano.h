#pragma once

#include "trace/RemetenteRastreabilidade.h"

#include <QObject>

class QThread;

// Starts a RemetenteRastreabilidade on a thread of its own and stops it. Lives on the screen's
// thread; the sender's counts arrive here by a queued signal.
class EnvioEmSegundoPlano : public QObject {
    Q_OBJECT
public:
    EnvioEmSegundoPlano(RemetenteRastreabilidade::Configuracao configuracao,
                        RemetenteRastreabilidade::Fabrica fabrica, QObject* parent = nullptr);
    // Stops with the default wait.
    ~EnvioEmSegundoPlano() override;

    void iniciar();
    bool ativo() const { return m_thread != nullptr; }
    // Queued to the sender: a save just queued requests, or failed ones wait again.
    void acordar();
    // No request is taken after this; waits up to esperaMs for the one in hand. A sender still
    // in an exchange after that ends it on its own thread and frees itself: what it holds is
    // committed or rolled back there, and the queue keeps everything else for the next station.
    // True when it had ended within the wait.
    bool parar(int esperaMs = kEsperaParada);

    static constexpr int kEsperaParada = 3000;

    // Waits up to esperaMs for the senders whose stop did not end them in time; the module calls
    // it before the host may unload the library. True when none is left running.
    static bool aguardarEncerramento(int esperaMs);
    // Another worker thread of the station (the grading's) that did not end within its own stop:
    // aguardarEncerramento waits for it too, then frees it. On the screen's thread.
    static void aguardarNaSaida(QThread* thread);

Q_SIGNALS:
    void contagem(int aguardando, int falhas);

private:
    RemetenteRastreabilidade::Configuracao m_configuracao;
    RemetenteRastreabilidade::Fabrica m_fabrica;
    QThread* m_thread = nullptr;
    RemetenteRastreabilidade* m_remetente = nullptr;
};
