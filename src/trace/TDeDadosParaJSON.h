#pragma once

#include <QList>
#include <QString>

// How a mapped column is written in a request body.
enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

// One column-to-key item of a mapping list. A column name of a single blank never matches a
// column, so its key always carries the missing-column value.
struct TDeDadosParaJSON {
    QString NomeColunaDataSet;
    QString NomeColunaAPI;
    TJSONTipoCampo TipoDoCampoJSON = TJSONTipoCampo::tpString;
};

// The order of the list is the order of the keys on the wire.
using TMapeamento = QList<TDeDadosParaJSON>;
