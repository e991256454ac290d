#pragma once

#include "trace/TDeDadosParaJSON.h"

#include <QString>

class CachedDataSet;
class JsonWriter;

// Query rows to request bodies under a mapping list (key order, types, nulls and the writer's
// escaping are the service's wire format). Failures (a value that does not convert, an invoice
// list that is not a JSON array) throw AppError.
class DadosParaJSON {
public:
    // The current row as an object (the dataset is not moved); with comNotasFiscais the array
    // notasFiscais follows the mapped keys under "notas_fiscais". Empty text without a dataset.
    static QString RegistroParaJSON(const CachedDataSet* dataSet, const TMapeamento& mapeamento,
                                    const QString& notasFiscais = {}, bool comNotasFiscais = false);
    // Every row, from the first, as an array of objects; the dataset is left after its last row.
    static QString DataSetParaJSONArray(CachedDataSet* dataSet, const TMapeamento& mapeamento);

    // The column's ordinary text form, as tpString writes it.
    static QString textoColuna(const QVariant& value);

private:
    static void escreverRegistro(JsonWriter& writer, const CachedDataSet& dataSet,
                                 const TMapeamento& mapeamento);
};
