#pragma once

#include <QString>

class Connection;

// The registry of an integration's resources: the path (or full URL) the request engine calls
// for a resource name, and the id of the resource last looked up, which the integration log
// records. The integration (by name when its id is 0) is fixed at construction.
class TFMXRecursosAPI {
public:
    TFMXRecursosAPI(Connection& ASQLConnection, const QString& ANomeAPI, int AIDAPI);

    QString EnviaCorrelacionamentoAbate()
    {
        return LocalizaRecurso(QStringLiteral("EnviaCorrelacionamentoAbate"));
    }
    QString EnviaClassificacaoAbate() { return LocalizaRecurso(QStringLiteral("EnviaClassificacaoAbate")); }
    QString SolicitaCodigoBarras() { return LocalizaRecurso(QStringLiteral("SolicitaCodigoBarras")); }
    QString AtualizaPesoResgate() { return LocalizaRecurso(QStringLiteral("AtualizaPesoResgate")); }
    QString EscalaAbate() { return LocalizaRecurso(QStringLiteral("EscalaAbate")); }
    QString CancelaPeso() { return LocalizaRecurso(QStringLiteral("CancelaPeso")); }
    QString CancelaPesoMorto() { return LocalizaRecurso(QStringLiteral("CancelaPesoMorto")); }
    QString AtualizaPeso() { return LocalizaRecurso(QStringLiteral("AtualizaPeso")); }
    // Registered without the suffix.
    QString ConsultaSequencialIA() { return LocalizaRecurso(QStringLiteral("ConsultaSequencial")); }

    // The trimmed resource path; fails with "<name> , Recurso não encontrado/não cadastrado" when
    // there is none (or it is blank), leaving ULTIMOIDINTEGRACAO at 0.
    QString LocalizaRecurso(const QString& nomeRecurso);

    int ULTIMOIDINTEGRACAO() const { return FULTIMOIDINTEGRACAO; }
    void setULTIMOIDINTEGRACAO(int id) { FULTIMOIDINTEGRACAO = id; }
    const QString& NOMEAPI() const { return FNOMEAPI; }
    Connection& SQLConnection() const { return *FSQLConnection; }

private:
    Connection* FSQLConnection;
    QString FNOMEAPI;
    int FIDAPI;
    int FULTIMOIDINTEGRACAO = 0;
};
