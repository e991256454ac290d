/*
 * Runs a search that can return several rows, with an optional active/inactive filter. Open reads
 * the caller's parameters, opens the statement, settles the filter column and blocks in exec;
 * condicoes adds the filter to a search, and aceitar collects the values. The parameters must last
 * until exec returns, because aceitar reads ResultField from them.
 */
#include "forms/TF_PesquisaGlobal7Report.h"

#include "data/AppError.h"
#include "forms/PesquisaModel.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

TF_PesquisaGlobal7Report* F_PesquisaGlobal7Report = nullptr;

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget* parent) : TCF_Pesquisa7(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));

    // The two rows go to the places the shared search panel keeps for them.
    QWidget extras;
    // Qualified because both form bases have a setupUi. The temporary widget only holds the rows
    // until the layouts below take them over as children of the dialog, so they outlive it.
    Ui::TF_PesquisaGlobal7Report::setupUi(&extras);
    layoutOpcoes->addWidget(opcoes);
    layoutSelecao->addWidget(selecao);

    // A situation box re-runs the search, never accepting a single row by itself.
    connect(cbAtivos, &QCheckBox::clicked, this, [this] { tentar([this] { pesquisar(false); }); });
    // Uses clicked, which setChecked does not emit, so Open can preset the boxes without starting
    // a search.
    connect(cbInativos, &QCheckBox::clicked, this, [this] { tentar([this] { pesquisar(false); }); });
    connect(btnSelecionarTodos, &QPushButton::clicked, this, [this] { modelo()->marcarTodas(true); });
    connect(btnDesmarcarTodos, &QPushButton::clicked, this, [this] { modelo()->marcarTodas(false); });
    connect(btnInverterSelecao, &QPushButton::clicked, this, [this] { modelo()->inverterSelecao(); });
}

QStringList TF_PesquisaGlobal7Report::Open()
{
    const TParametrosPesquisa p = ParametrosPesquisa;
    m_resultado.clear();
    try {
        modelo()->setSelecaoMultipla(p.utilizaMultiplasSelecao);
        abrir(p.Sql, PesquisaSql::Forma::Relatorio, p.Style, p.DefaultField.toInt(),
              p.DefaultOperator.toInt(), {});
        QString ativo = p.nomeCampoAtivo.trimmed();
        // Without a named column, a statement that mentions ATIVO anywhere makes that the
        // candidate; the lookup below drops it when the result has no such column.
        if (ativo.isEmpty() && p.Sql.toUpper().contains(QStringLiteral("ATIVO")))
            ativo = QStringLiteral("ATIVO");
        // The filter column must be one of the result's own columns.
        const int coluna = ativo.isEmpty() ? -1 : modelo()->indiceColuna(ativo);
        modelo()->setColunaAtivo(coluna);
        m_colunaAtivo = coluna >= 0 ? modelo()->colunas().at(coluna).nome : QString();
        pnlOpcoes->setVisible(coluna >= 0);
        // Set before pesquisar, so the first list is filtered to the active rows.
        cbAtivos->setChecked(true);
        cbInativos->setChecked(false);
        pnlSelecao->setVisible(p.utilizaMultiplasSelecao);
        pesquisar(false);
    } catch (const AppError& error) {
        // A failed opening drops the statement and the parameters before the message shows, and
        // the caller gets an empty list.
        fechar();
        ParametrosPesquisa.reset();
        QMessageBox::critical(this, QStringLiteral("Erro"), error.message());
        return {};
    }
    QStringList resultado = exec() == QDialog::Accepted ? m_resultado : QStringList();
    fechar();
    m_colunaAtivo.clear();
    m_resultado.clear();
    ParametrosPesquisa.reset();
    return resultado;
}

bool TF_PesquisaGlobal7Report::condicoes(PesquisaSql& sql)
{
    if (m_colunaAtivo.isEmpty()) {
        sql.filtrarSituacao({}, true, true);
        return true;
    }
    // With a filter column at least one situation must be ticked; otherwise the search is refused.
    if (!cbAtivos->isChecked() && !cbInativos->isChecked()) {
        QMessageBox::warning(this, QStringLiteral("Atenção"),
                             QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return false;
    }
    sql.filtrarSituacao(m_colunaAtivo, cbAtivos->isChecked(), cbInativos->isChecked());
    return true;
}

void TF_PesquisaGlobal7Report::aceitar()
{
    // The parameter is 1-based text: "3" gives column 2.
    const int coluna = ParametrosPesquisa.ResultField.toInt() - 1;
    PesquisaModel* m = modelo();
    m_resultado.clear();
    // A single row needs no tick even in multiple selection. With five rows and none ticked, the
    // dialog still accepts, with an empty list.
    if (m->selecaoMultipla() && m->linhas() != 1) {
        for (int linha = 0; linha < m->linhas(); ++linha) {
            if (m->marcada(linha))
                m_resultado << m->valor(linha, coluna).toString();
        }
    } else if (linhaAtual() >= 0) {
        m_resultado << m->valor(linhaAtual(), coluna).toString();
    }
    accept();
}

void TF_PesquisaGlobal7Report::duploClique(int linha)
{
    // Ticks the row first, so it is returned together with those ticked before.
    if (modelo()->selecaoMultipla())
        modelo()->marcar(linha, true);
    aceitar();
}
