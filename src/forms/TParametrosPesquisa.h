#pragma once

#include <QString>
#include <QVariant>

// pgWordSearch shows the search panel and command; pgSingle makes the dialog a plain pick list.
enum pgStyle { pgSingle, pgWordSearch };

// What the caller of the multi-select search dialog fills in before opening it.
struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;     // 1-based result column returned
    QVariant DefaultField = 2;    // 1-based column preselected for searching
    QVariant DefaultOperator = 3; // 1-based operator ("Contendo")
    QString nomeCampoAtivo;       // name of the 0/1 "active" column; empty: ATIVO when the SQL has it
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;

    void reset() { *this = TParametrosPesquisa(); }
};
