#pragma once

#include <QDate>
#include <QString>
#include <optional>

class Connection;
class EstacaoClassificacao;

// The automatic grading of mode 2 without widgets: what is asked, and what the answer selects
// in the quality list. Asking is a Consulta's, on whatever thread owns the connection it gets.
class QualidadeIA {
public:
    struct Pergunta {
        int empresa = 0;
        int idApi = 0; // ID_API_CLASS_AUTO_CARCACA: the grading service's registry row
        QDate dataAbate;
        QString sequencia;
        int banda = 1;
    };
    struct Resposta {
        QString texto; // empty: no answer (the call failed)
        QString falha; // a failure to show (the registry could not be read)
    };

    // Asks the grading service through the traceability client.
    class Consulta {
    public:
        virtual ~Consulta() = default;
        // Reads the registry (its database errors come back as falha), calls the service with
        // the client's attempts; any failure of the call leaves the answer empty.
        virtual Resposta consulta(Connection& conexao, const Pergunta& pergunta) = 0;
    };

    static QString mensagemApiNaoInformada();

    // Step 1: nothing to ask when the parameters name no grading service.
    static std::optional<Pergunta> pergunta(const EstacaoClassificacao& estacao);

    // The answer on the quality list: the quality the service graded, the plant's default quality
    // when there is no answer. Returns the failure's text, the list left as it was.
    static std::optional<QString> aplicaResposta(EstacaoClassificacao& estacao, const QString& resposta);
};
