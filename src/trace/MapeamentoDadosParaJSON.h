#pragma once

#include "trace/TDeDadosParaJSON.h"

// The request bodies of the traceability service, one list per record format of its wire.
namespace MapeamentoDadosParaJSON {
const TMapeamento& MapeamentoEscalaAbate();
const TMapeamento& MapeamentoNotaFiscal();
const TMapeamento& MapeamentoClassificacaoAbate();
const TMapeamento& MapeamentoPesoResgate();
const TMapeamento& MapeamentoAtualizaPeso();
const TMapeamento& MapeamentoCancelaPeso();
const TMapeamento& MapeamentoCorrelacionamento();
const TMapeamento& MapeamentoCodigoBarras();
} // namespace MapeamentoDadosParaJSON
