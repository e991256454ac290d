#pragma once

#include "trace/ClienteHttp.h"
#include "trace/TDeDadosParaJSON.h"
#include "trace/TIntegracao.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

class CachedDataSet;
class Connection;
class TFMXRecursosAPI;

// Client of the traceability service (and of the automatic grading service, reached the same
// way). One instance serves one hand-off: create it on the thread that will use it, set the
// company, the integration id (when not 0), the connection and the identifier, call one
// operation, free it. It owns its network access and uses only the connection it is given;
// every request is bounded by the HTTP client's time-outs, and every exchange is written to the
// integration log on that connection. Service passwords and tokens never reach the log nor a
// message.
class TFMXEcoTrace {
public:
    // Both arguments are accepted and unused: the base URL is read from the registry per request.
    explicit TFMXEcoTrace(const QString& ABaseURL = {}, int APorta = 0);
    ~TFMXEcoTrace();
    TFMXEcoTrace(const TFMXEcoTrace&) = delete;
    TFMXEcoTrace& operator=(const TFMXEcoTrace&) = delete;

    // Another connection recreates the resource registry for "ECOTRACE" and the current
    // IdApiIntegracao (so set that first); the same one keeps it.
    void setSQLConexao(Connection* conexao);
    Connection* SQLConexao() const { return FSQLConnection; }
    bool IsDBX() const { return FSQLConnection != nullptr; }
    TFMXRecursosAPI* RecursoAPI() const { return FRecursoAPI.get(); }

    int CodigoEmpresaAutenticacao = 0;
    int IdApiIntegracao = 0;
    QString Identificador;
    QString SeqCodBarras;
    QString LoteCodBarras;
    QString BandaCodBarras;
    // The answer of the last successful request.
    const QString& MSGRetorno() const { return FMSGRetorno; }

    // Logins. The tolerant one tries three times (logging each failure) and returns an empty
    // token when none succeeded; the strict ones fail with a message.
    QString AutenticacaoEcoTraceMETODO();
    QString AutenticacaoExceptionEcoTraceMETODO();
    QString AutenticacaoExceptionEcoTraceMETODO_IA();

    // Operations: up to three attempts per request, each with a fresh login, each logged.
    bool EnviaClassificaoAbateEcotraceMETODO(CachedDataSet* ADataSet);
    bool AtualizaPesoResgateEcotraceMETODO(CachedDataSet* ADataSet);
    bool AtualizaPesoEcotraceMETODO(CachedDataSet* ADataSet);
    bool CancelaPesoEcotraceMETODO(CachedDataSet* ADataSet);
    bool CancelaPesoMortoEcotraceMETODO();
    bool EnviaCorrelacionamentoAbateEcotraceMETODO(CachedDataSet* ADataSet);
    bool SolicitaCodigoBarrasEcotraceMETODO(CachedDataSet* ADataSet);
    bool EscalaAbateEcotraceMETODO(CachedDataSet* ADataSet, CachedDataSet* ANotaFiscalDS);
    bool ConsultaSequencialMETODO_IA(const QDate& ADataAbate, const QString& ASequencia, int ABanda,
                                     QString& ARetorno);

    // One body built beforehand (the hand-off queue): up to three attempts, each with a fresh
    // login and logged, ended early by an answer that refuses it ("success" false). What the last
    // failure was: the service not reached (unreachable, time-out, 5xx, 429, an answer that is
    // not JSON) or a refusal (another 4xx, "success" false, a resource not registered).
    struct ResultadoEnvio {
        enum class Tipo { Aceito, SemResposta, Recusado };
        Tipo tipo = Tipo::Aceito;
        QString mensagem;
    };
    ResultadoEnvio EnviaCorpoMETODO(TIntegracao integracao, const QString& payload);

    // A text without the secrets seen: a password only where it stands as the login body's
    // "password" member (at any level of JSON quoting), tokens wherever they appear, the user
    // and password of a URL.
    static QString semSegredos(QString texto, const QStringList& senhas, const QStringList& tokens);

    static QString RegistroParaJSON(const CachedDataSet* DataSet, const TMapeamento& Mapeamento,
                                    const QString& NotasFiscais = {}, bool ComNotasFiscais = false);
    static QString DataSetParaJSONArray(CachedDataSet* DataSet, const TMapeamento& Mapeamento);

private:
    enum class ModoToken { XAccessToken, Bearer };

    bool EnviaRecurso(TIntegracao integracao, const QString& token, const QString& payload);
    bool ExecutaHTTP(ModoToken modo, const QString& token, const QString& payload);
    bool ExecutaREST(ModoToken modo, const QByteArray& metodo, const QString& payload, const QString& token);
    void GravaLogIntegracao(const QString& enviado, const QString& resposta);
    QString MontaJSONFalha(const QString& mensagem) const;

    // Up to three attempts of login and request, each logged; true at the first success.
    bool tentativas(TIntegracao integracao, const QString& payload, bool repassarTerceiraFalha = false);
    bool atualizaPeso(TIntegracao integracao, CachedDataSet* dataSet, const QString& rotina);
    void gravaCodigoBarrasCarcaca(const QString& resposta, const QVariant& idCarcacaPesagem);
    QString recursoDe(TIntegracao integracao);
    Connection& conexao() const;
    TFMXRecursosAPI& recursos() const;
    QByteArray corpoLogin(bool comCnpj, const class TFMXAutenticacao& autenticacao);
    void guardarSenha(const QString& senha);
    void guardarToken(const QString& token);
    // Service secrets seen by this client, blanked out of every text it logs or throws.
    QString semSegredos(const QString& texto) const;

    ClienteHttp FRestClient;
    QByteArray FMetodo = "POST";
    QUrl FUltimaUrl; // relative resource paths resolve against the previous request (the login)
    QString FMSGRetorno;
    QString FServico;
    std::unique_ptr<TFMXRecursosAPI> FRecursoAPI;
    Connection* FSQLConnection = nullptr;
    TIntegracao FIntegracao = TIntegracao::tiCorrelacionamento;
    QStringList FSenhas;
    QStringList FTokens;
    bool FSemResposta = false; // the last failure did not reach the service (or it failed)
};
