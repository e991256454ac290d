#pragma once

#include "data/AppError.h"

// The workstation has no printer-port row for the company.
class TEstacaoNaoEncontrada : public AppError {
public:
    explicit TEstacaoNaoEncontrada(const QString& estacao)
        : AppError(QStringLiteral("Estação de trabalho não cadastrada. ") + estacao)
    {
    }
};
