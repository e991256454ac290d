#pragma once

#include "station/save/QualidadeIA.h"

// The grading question through the traceability client: the registry row of the grading service
// (by its id), a client of its own, ConsultaSequencialMETODO_IA with its attempts and log.
class ConsultaQualidadeEcoTrace : public QualidadeIA::Consulta {
public:
    QualidadeIA::Resposta consulta(Connection& conexao, const QualidadeIA::Pergunta& pergunta) override;
};
