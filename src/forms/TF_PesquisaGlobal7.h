#pragma once

#include "forms/TCF_Pesquisa7.h"

#include <QVariant>

// Single-selection search: returns the value of one column of the chosen row.
class TF_PesquisaGlobal7 : public TCF_Pesquisa7 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget* parent = nullptr);

    // Sql: a SELECT of the calling code; ResultField, DefaultField, DefaultOperator: 1-based
    // result column returned, column preselected for searching, operator; OrderField: a result
    // column to sort by, or empty. Returns the value chosen with OK, or null when cancelled.
    // Errors while opening propagate (DbError).
    QVariant Open(const QString& Sql, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField = {});

protected:
    void aceitar() override;

private:
    int m_resultField = 1;
    QVariant m_resultado;
};

// Created when the library loads, freed by LibExit.
extern TF_PesquisaGlobal7* F_PesquisaGlobal7;
