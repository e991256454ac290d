#pragma once

#include "forms/PesquisaSql.h"
#include "forms/TParametrosPesquisa.h"
#include "ui_TCF_Pesquisa7.h"

#include <QDialog>
#include <functional>
#include <optional>

class Connection;
class PesquisaModel;

// What the two search dialogs share: the search panel (text, column, operator, case), the grid
// over the result, sorting by a column title, and OK/Cancel. The result comes from
// Global_Library's connection. The controls come from TCF_Pesquisa7.ui: ComboBox1 lists the
// result's columns (ROWID left out), ComboBox2 the operators; a derived dialog fills pnlOpcoes
// and pnlSelecao, hidden otherwise.
class TCF_Pesquisa7 : public QDialog, public Ui::TCF_Pesquisa7 {
    Q_OBJECT
public:
    PesquisaModel* modelo() const { return m_modelo; }
    // The statement as it last ran (empty when closed).
    QString sqlAtual() const;

protected:
    explicit TCF_Pesquisa7(QWidget* parent = nullptr);

    // Runs the caller's statement and prepares the panel and the grid. Throws AppError/DbError.
    void abrir(const QString& sql, PesquisaSql::Forma forma, pgStyle style, int defaultField,
               int defaultOperator, const QString& orderField);
    // Runs the search with the panel's text (no text condition when it is empty); with
    // aceitarUnica a single row is accepted at once. Throws DbError.
    void pesquisar(bool aceitarUnica);
    // Forgets the statement and the rows.
    void fechar();
    // Runs an action of the operator; an error is shown and the dialog stays as it is.
    void tentar(const std::function<void()>& acao);

    // Extra conditions of a derived dialog; false refuses the search.
    virtual bool condicoes(PesquisaSql& sql);
    // Takes the result of the current row (or rows) and accepts.
    virtual void aceitar() = 0;
    virtual void duploClique(int linha);

    // The current row, the first when none is marked; -1 without rows.
    int linhaAtual() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reabrir();
    void ajustarGrade();
    void ordenarPor(int secao);
    void localizar();
    Connection& conexao() const;

    PesquisaModel* m_modelo;
    std::optional<PesquisaSql> m_sql;
    QWidget* m_focoInicial = nullptr;
};
