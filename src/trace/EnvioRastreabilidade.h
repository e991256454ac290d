#pragma once

#include <QString>

class Connection;

// One queued request to the traceability service, as the save wrote it.
struct EnvioPendente {
    enum class Tipo { Classificacao, PesoResgate };

    qint64 id = 0;
    int idRegistroAbate = 0;
    int idLoteAbate = 0;
    QString banda;   // the save's half code: "A", "B" or "AB"
    int nrBanda = 1; // the half this request carries (1 or 2)
    Tipo tipo = Tipo::Classificacao;
    bool dif = false;
    int codigoEmpresa = 0;
    int tentativas = 0;
    int recusas = 0;
    // Set when claimed: the claim's mark, and what goes out, built from the record then.
    qint64 marca = 0;
    QString corpo;
    QString identificador;
    bool semDados = false; // no data row (no rural property, say): nothing to send
};

// What delivers one queued request: the real side talks to the service through the
// traceability client, a test side stands in for it. Runs on the sender's thread with the
// sender's own connection.
class EnvioRastreabilidade {
public:
    enum class Resultado {
        Enviado,    // accepted by the service, or nothing to send (no data row)
        NaoEnviado, // the service could not be reached: unreachable, time-out, 5xx, 429
        Recusado,   // the service refused it (other 4xx, success false), or the registry is wrong
    };
    struct Retorno {
        Resultado resultado = Resultado::Enviado;
        QString falha; // why it was not sent
    };

    virtual ~EnvioRastreabilidade() = default;

    // Everything up to the network: registry, port, resource, the query. Throws AppError with
    // the text the operator is shown (the save calls it right after its commit).
    virtual void confere(Connection& conexao, const EnvioPendente& envio) = 0;
    // Inside the transaction that claims it: builds what goes out from the record as it stands
    // (corpo, identificador, semDados). Configuration and data failures throw AppError.
    virtual void prepara(Connection& /*conexao*/, EnvioPendente& /*envio*/) {}
    // Sends what prepara built, with the client's attempts and log entries, with no
    // transaction open. Configuration failures throw AppError (a refusal); service failures
    // come back as NaoEnviado or Recusado.
    virtual Retorno envia(Connection& conexao, const EnvioPendente& envio) = 0;
};
