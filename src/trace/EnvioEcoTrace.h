#pragma once

#include "trace/EnvioRastreabilidade.h"

#include <QString>

class CachedDataSet;
class TFMXAutenticacao;

// The hand-off's requests through the traceability client: the classification of one half
// (EnviaClassificacaoEcoTrace, one of its halves per request) and the rescue weight of a DIF
// station in mode 2 (EnviaPesoResgateEcoTrace). Each creates and frees its own client.
class EnvioEcoTrace : public EnvioRastreabilidade {
public:
    void confere(Connection& conexao, const EnvioPendente& envio) override;
    void prepara(Connection& conexao, EnvioPendente& envio) override;
    Retorno envia(Connection& conexao, const EnvioPendente& envio) override;

    static QString sqlEnviaClassificacaoAbate();
    static QString sqlEnviaPesoResgate();
    // The registry's port text as a whole number (an empty text is none).
    static int portaInteira(const QString& porta);
    static QString mensagemPortaInvalida(const QString& porta);
    // The log's identifier of each request.
    static QString identificadorClassificacao(const CachedDataSet& dados);
    static QString identificadorPesoResgate(const CachedDataSet& dados);

private:
    // Steps up to the request: registry, port, the query on the request's row.
    static int abreDados(Connection& conexao, const EnvioPendente& envio, TFMXAutenticacao& autenticacao,
                         CachedDataSet& dados);
};
