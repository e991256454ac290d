#pragma once

#include "station/input/ReaderPacket.h"

#include <QDate>
#include <QString>

class Connection;
class ListaDados;

// Rules of the identification input that need no widgets: the manual-entry permission, the
// value search of the lookup lists, the typed slaughter date and the quick codes' lookups.
namespace RegrasEntrada {

QString sqlPermiteDigitarCracha();
// True when the employee with that login (any letter case) may type badges. Throws DbError.
bool PermiteDigitarCracha(Connection& connection, const QString& usuario);

// The first row whose key, as text, starts with the prefix (letter case ignored); -1 when none
// or when the prefix is empty.
int primeiraLinhaComPrefixo(const ListaDados& lista, const QString& campoChave, const QString& prefixo);

// The slaughter date typed in the date box: nothing typed changes nothing; a date the short
// date format "dd/mm/yyyy" reads is taken; anything else falls back to the server's date. As that
// format reads: day and month of one or two digits, blanks around the parts, the year of four
// digits, or of one or two (the nearest year of the century window around `hoje`'s year: 50
// years back, 49 ahead), or left out (`hoje`'s year).
struct DataDigitada {
    enum class Tipo { Nenhuma, Valida, Invalida };
    Tipo tipo = Tipo::Nenhuma;
    QDate data;
};
DataDigitada lerDataDigitada(const QString& texto, const QDate& hoje);

// Table, text column and key column a quick code reads its item from; empty table for none
// (the save code and codes without an item).
struct ItemCodigoRapido {
    QString tabela;
    QString coluna;
    QString chave;
};
ItemCodigoRapido itemCodigoRapido(ReaderPacket::QuickCode codigo);

// The description of a quick code's item: the id must be a number (positions 3-6 may hold the
// letters A and B); a text that is not one, or an unknown id, gives an empty description.
QString descricaoCodigoRapido(Connection& connection, ReaderPacket::QuickCode codigo, const QString& id);

} // namespace RegrasEntrada
