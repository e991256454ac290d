/*
 * Lets the operator give a layout code, a quantity and, where ports were added, a port. The code
 * comes from the caller, the keyboard or the search window, and validarLayout() checks it when the
 * field loses the focus or a search fills it, writing the description beside it. ok() itself looks
 * at the port alone. The caller fills the dialog before showing it and reads the values through
 * the getters afterwards.
 */
#include "labels/TF_ClassificacaoFinalLayout.h"

#include "data/AppError.h"
#include "forms/TF_PesquisaGlobal7.h"
#include "labels/EtiquetaBranco.h"
#include "ui_TF_ClassificacaoFinalLayout.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QMessageBox>

TF_ClassificacaoFinalLayout::TF_ClassificacaoFinalLayout(Connection& conexao, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_ClassificacaoFinalLayout>()), m_conexao(conexao)
{
    ui->setupUi(this);
    // The validator is a child of the field and goes with it. The upper bound keeps the number
    // within nine digits, which fit an int.
    ui->edtLayout->setValidator(new QIntValidator(0, 999999999, ui->edtLayout));
    ui->edtLayout->installEventFilter(this);
    // ok() takes this visibility as the sign that a port is required, so both stay hidden until a
    // port is added.
    ui->lblPorta->hide();
    ui->cmbPorta->hide();
    connect(ui->btnPesquisa, &QToolButton::clicked, this, &TF_ClassificacaoFinalLayout::Pesquisar);
    connect(ui->btnOk, &QPushButton::clicked, this, &TF_ClassificacaoFinalLayout::ok);
    connect(ui->btnCancela, &QPushButton::clicked, this, &QDialog::reject);
}

TF_ClassificacaoFinalLayout::~TF_ClassificacaoFinalLayout() = default;

QString TF_ClassificacaoFinalLayout::sqlPesquisa()
{
    return QStringLiteral(
        "Select ID_LAYOUT_EXP \"Código\", DESCRICAO \"Descrição\" From Kolma_Ven.LAYOUT_EXP "
        "Where ATIVO = 1");
}

// Layout 0 means none and leaves the field empty instead of showing "0". Neither text is checked
// here.
void TF_ClassificacaoFinalLayout::setLayout(int layout, const QString& descricao)
{
    ui->edtLayout->setText(layout == 0 ? QString() : QString::number(layout));
    ui->lblDescricao->setText(descricao);
}

void TF_ClassificacaoFinalLayout::adicionarPorta(const QString& porta)
{
    // The first port given is the station's own printer: it comes chosen, so OK prints at once.
    const bool primeira = ui->cmbPorta->count() == 0;
    // The blank item goes in ahead of the first port, so that port gets index 1. Choosing the
    // blank one again is what ok() refuses.
    if (primeira)
        ui->cmbPorta->addItem(QString());
    ui->cmbPorta->addItem(porta);
    if (primeira)
        ui->cmbPorta->setCurrentIndex(1);
    ui->lblPorta->show();
    ui->cmbPorta->show();
}

QString TF_ClassificacaoFinalLayout::layoutTexto() const
{
    return ui->edtLayout->text().trimmed();
}

int TF_ClassificacaoFinalLayout::quantidade() const
{
    return ui->spnQuantidade->value();
}

QString TF_ClassificacaoFinalLayout::porta() const
{
    return ui->cmbPorta->currentText();
}

void TF_ClassificacaoFinalLayout::Pesquisar()
{
    if (!F_PesquisaGlobal7)
        return;
    QVariant codigo;
    try {
        codigo = F_PesquisaGlobal7->Open(sqlPesquisa(), 1, 2, 1, pgWordSearch);
    } catch (const AppError& erro) {
        QMessageBox::critical(this, QStringLiteral("Erro"), erro.message());
        return;
    }
    // A null code leaves the field and its description as they were.
    if (codigo.isNull())
        return;
    ui->edtLayout->setText(codigo.toString());
    validarLayout();
}

bool TF_ClassificacaoFinalLayout::validarLayout()
{
    EtiquetaBranco::Layout r;
    try {
        r = EtiquetaBranco::validarLayout(m_conexao, layoutTexto());
    } catch (const AppError& erro) {
        // A database error becomes an invalid layout, so it takes the same way out as a refused
        // code: "-" as description, the box, the focus back.
        r = EtiquetaBranco::Layout{false, QStringLiteral("-"), erro.message()};
    }
    ui->lblDescricao->setText(r.descricao);
    if (r.valido)
        return true;
    // The box takes the focus from the field; without the flag that FocusOut could start a second
    // check and a second box.
    m_validando = true;
    QMessageBox::critical(this, QStringLiteral("Erro"), r.mensagem);
    m_validando = false;
    ui->edtLayout->setFocus();
    return false;
}

bool TF_ClassificacaoFinalLayout::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == ui->edtLayout) {
        if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F3) {
            Pesquisar();
            return true;
        }
        // Leaving the field checks it; the error box taking the focus is no leaving.
        if (evento->type() == QEvent::FocusOut && !m_validando && isVisible() &&
            static_cast<QFocusEvent*>(evento)->reason() != Qt::PopupFocusReason &&
            static_cast<QFocusEvent*>(evento)->reason() != Qt::ActiveWindowFocusReason)
            validarLayout();
    }
    return QDialog::eventFilter(objeto, evento);
}

void TF_ClassificacaoFinalLayout::ok()
{
    if (ui->cmbPorta->isVisibleTo(this) && ui->cmbPorta->currentText().isEmpty()) {
        QMessageBox::warning(
            this, QStringLiteral("Atenção"),
            QStringLiteral("É necessário informar a porta onde será realizada a impressão."));
        return;
    }
    accept();
}
