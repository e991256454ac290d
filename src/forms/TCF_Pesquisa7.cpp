/*
 * Drives a search dialog: abrir runs the caller's SELECT and fills the controls from the columns
 * that come back, then a search or a header click changes m_sql and reabrir runs it again. m_sql
 * exists only between abrir and fechar; pesquisar and ordenarPor do nothing without it. Work
 * started by localizar or a header click goes through tentar, which shows an AppError in a message
 * box, while abrir lets its errors reach the caller.
 */
#include "forms/TCF_Pesquisa7.h"

#include "data/AppError.h"
#include "data/Global_Library.h"
#include "forms/PesquisaModel.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

namespace {
// Rows whose active column is not 1 are drawn in red.
class ModeloGrade : public PesquisaModel {
public:
    using PesquisaModel::PesquisaModel;
    // Only the text colour is added here; without an active column linhaAtiva is true and nothing
    // turns red.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ForegroundRole && index.isValid() && !linhaAtiva(index.row()))
            return QBrush(Qt::red);
        return PesquisaModel::data(index, role);
    }
};

// Restores the cursor from its destructor, so a statement that throws does not leave the wait
// cursor on.
struct CursorEspera {
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
};

bool ehRowid(const QString& nome)
{
    return nome.compare(QStringLiteral("ROWID"), Qt::CaseInsensitive) == 0;
}
} // namespace

TCF_Pesquisa7::TCF_Pesquisa7(QWidget* parent) : QDialog(parent), m_modelo(new ModeloGrade(this))
{
    setupUi(this);
    // Same order as Operador, so the list index plus 1 is the operator.
    ComboBox2->addItems(PesquisaSql::operadores());
    DBGrid1->setModel(m_modelo);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);

    connect(edtPesquisa, &QLineEdit::textChanged, this,
            [this](const QString& texto) { btnLocalizar->setEnabled(!texto.isEmpty()); });
    connect(btnLocalizar, &QPushButton::clicked, this, &TCF_Pesquisa7::localizar);
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, &TCF_Pesquisa7::localizar);
    connect(btnOk, &QPushButton::clicked, this, [this] { aceitar(); });
    connect(btnCancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on the check column, result column -1, does not choose the row.
        if (index.isValid() && m_modelo->colunaResultado(index.column()) >= 0)
            duploClique(index.row());
    });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TCF_Pesquisa7::ordenarPor);
    edtPesquisa->installEventFilter(this);
    DBGrid1->installEventFilter(this);
}

Connection& TCF_Pesquisa7::conexao() const
{
    if (!Global_Library)
        throw AppError(QStringLiteral("Não há conexão com o banco de dados."));
    return Global_Library->DBXConnection;
}

QString TCF_Pesquisa7::sqlAtual() const
{
    return m_sql ? m_sql->texto() : QString();
}

void TCF_Pesquisa7::abrir(const QString& sql, PesquisaSql::Forma forma, pgStyle style, int defaultField,
                          int defaultOperator, const QString& orderField)
{
    m_sql.emplace(sql, forma);
    DBGrid1->horizontalHeader()->setSortIndicatorShown(false);
    {
        CursorEspera espera;
        m_modelo->executar(conexao(), m_sql->texto(), m_sql->parametros());
        // The first run tells which columns there are, and only then can orderField be matched to
        // the server's own spelling, so an ordered opening runs the statement twice. A name that
        // is not found is passed on as written.
        if (!orderField.trimmed().isEmpty()) {
            // The caller may write the column as it is known elsewhere (upper case).
            const int coluna = m_modelo->indiceColuna(orderField.trimmed());
            m_sql->ordenar(coluna >= 0 ? m_modelo->colunas().at(coluna).nome : orderField);
            m_modelo->executar(conexao(), m_sql->texto(), m_sql->parametros());
        }
    }
    ajustarGrade();

    ComboBox1->clear();
    const QList<PesquisaModel::Coluna>& colunas = m_modelo->colunas();
    for (int i = 0; i < colunas.size(); ++i) {
        // The item data is the result index, which differs from the list position once a ROWID
        // column before it is left out.
        if (!ehRowid(colunas.at(i).nome))
            ComboBox1->addItem(colunas.at(i).titulo, i);
    }
    // defaultField counts from 1: 3 looks for result column 2. If that is ROWID or does not exist,
    // findData gives -1 and the first entry is chosen.
    ComboBox1->setCurrentIndex(qMax(0, ComboBox1->findData(defaultField - 1)));
    ComboBox2->setCurrentIndex(qBound(0, defaultOperator - 1, int(ComboBox2->count()) - 1));

    const bool palavra = style == pgWordSearch;
    pnlPesquisa->setVisible(palavra);
    btnLocalizar->setVisible(palavra);
    btnLocalizar->setEnabled(palavra && !edtPesquisa->text().isEmpty());
    if (palavra) {
        // Text from an earlier opening is kept, selected so that typing replaces it.
        edtPesquisa->selectAll();
        m_focoInicial = edtPesquisa;
    } else {
        m_focoInicial = DBGrid1;
    }
}

void TCF_Pesquisa7::fechar()
{
    m_sql.reset();
    m_modelo->limpar();
    m_focoInicial = nullptr;
}

// Lets a derived dialog change the statement after the text filter is set and before it runs;
// false stops the search there.
bool TCF_Pesquisa7::condicoes(PesquisaSql& /*sql*/)
{
    return true;
}

void TCF_Pesquisa7::duploClique(int /*linha*/)
{
    aceitar();
}

void TCF_Pesquisa7::pesquisar(bool aceitarUnica)
{
    if (!m_sql)
        return;
    const int coluna = ComboBox1->currentData().isValid() ? ComboBox1->currentData().toInt() : -1;
    // isHidden, not isVisible: the panel counts as shown by abrir even before the dialog itself is
    // on screen.
    if (!pnlPesquisa->isHidden() && !edtPesquisa->text().isEmpty() && coluna >= 0 &&
        coluna < m_modelo->colunas().size()) {
        const PesquisaModel::Coluna& c = m_modelo->colunas().at(coluna);
        const PesquisaSql::Caixa caixa = rbMaiusculas->isChecked()   ? PesquisaSql::Caixa::Maiusculas
                                         : rbMinusculas->isChecked() ? PesquisaSql::Caixa::Minusculas
                                                                     : PesquisaSql::Caixa::Identico;
        m_sql->filtrar(c.nome, c.campo.type, ComboBox2->currentIndex() + 1, caixa, edtPesquisa->text());
    } else {
        m_sql->limparFiltro();
    }
    if (!condicoes(*m_sql))
        return;
    reabrir();
    if (m_modelo->linhas() == 1 && aceitarUnica)
        aceitar();
}

void TCF_Pesquisa7::reabrir()
{
    {
        CursorEspera espera;
        m_modelo->executar(conexao(), m_sql->texto(), m_sql->parametros());
    }
    ajustarGrade();
}

void TCF_Pesquisa7::ajustarGrade()
{
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int secao = 0; secao < m_modelo->columnCount(); ++secao) {
        const int coluna = m_modelo->colunaResultado(secao);
        // Set both ways, so no hiding from an earlier result carries over to a different column.
        header->setSectionHidden(secao, coluna >= 0 && ehRowid(m_modelo->colunas().at(coluna).nome));
    }
    DBGrid1->resizeColumnsToContents();
    if (m_modelo->linhas() > 0) {
        int primeira = 0;
        // The current cell should be a visible one; the bound leaves the last column when all are
        // hidden.
        while (primeira < m_modelo->columnCount() - 1 && header->isSectionHidden(primeira))
            ++primeira;
        DBGrid1->setCurrentIndex(m_modelo->index(0, primeira));
    }
}

void TCF_Pesquisa7::ordenarPor(int secao)
{
    const int coluna = m_modelo->colunaResultado(secao);
    if (!m_sql || coluna < 0 || coluna >= m_modelo->colunas().size())
        return;
    tentar([&] {
        m_sql->ordenar(m_modelo->colunas().at(coluna).nome);
        reabrir();
        // The arrow moves only after the rerun has succeeded; an error leaves it where it was.
        DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
        DBGrid1->horizontalHeader()->setSortIndicator(secao, Qt::AscendingOrder);
    });
}

void TCF_Pesquisa7::localizar()
{
    // F3 and Enter come here without going through the button, so its state is checked again.
    if (!btnLocalizar->isEnabled() || btnLocalizar->isHidden() || pnlPesquisa->isHidden())
        return;
    tentar([this] { pesquisar(true); });
}

void TCF_Pesquisa7::tentar(const std::function<void()>& acao)
{
    // These actions start from Qt events, and an exception must not travel through Qt's event
    // loop.
    try {
        acao();
    } catch (const AppError& error) {
        QMessageBox::critical(this, QStringLiteral("Erro"), error.message());
    }
}

int TCF_Pesquisa7::linhaAtual() const
{
    if (m_modelo->linhas() == 0)
        return -1;
    const QModelIndex atual = DBGrid1->currentIndex();
    // With rows but no current cell, the first row stands in.
    return atual.isValid() ? atual.row() : 0;
}

bool TCF_Pesquisa7::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtPesquisa) {
                localizar();
                // The search may have accepted its only row; focus moves to the grid only while
                // the dialog is still open.
                if (isVisible() && result() != QDialog::Accepted)
                    DBGrid1->setFocus();
                // Consumed, or QDialog would press its default button on the same Enter.
                return true;
            }
            if (watched == DBGrid1) {
                aceitar();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Pesquisa7::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Applied at each show, so a dialog opened again starts on the control abrir chose.
    if (m_focoInicial)
        m_focoInicial->setFocus();
}
