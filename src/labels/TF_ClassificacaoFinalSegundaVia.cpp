/*
 * Takes a label code, has SegundaViaEtiqueta check it against the slaughter date given at
 * construction, and passes the result to the SegundaVia callback. Typed text and reader input are
 * both filtered before they stay in the field, and Imprimir() acts on what the field then holds.
 * The caller sets the callback, and mostrarPortas() where a port must be chosen, before the
 * operator prints.
 */
#include "labels/TF_ClassificacaoFinalSegundaVia.h"

#include "data/AppError.h"
#include "labels/GrupoPortasImpressoras.h"
#include "labels/SegundaViaEtiqueta.h"
#include "ui_TF_ClassificacaoFinalSegundaVia.h"

#include <QKeyEvent>
#include <QMessageBox>

TF_ClassificacaoFinalSegundaVia::TF_ClassificacaoFinalSegundaVia(Connection& conexao, QDate dataAbate,
                                                                 QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_ClassificacaoFinalSegundaVia>()), m_conexao(conexao),
      m_dataAbate(dataAbate)
{
    ui->setupUi(this);
    ui->pnlPortas->hide();
    connect(ui->btnImprime, &QToolButton::clicked, this, &TF_ClassificacaoFinalSegundaVia::Imprimir);
    connect(ui->btnSair, &QToolButton::clicked, this, &QDialog::reject);
    // Typed, pasted or scanned: upper case, digits, A and B only.
    connect(ui->edtCodigo, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // textEdited comes only from the user's edits, so the setText() below does not call this
        // again.
        const QString filtrado = SegundaViaEtiqueta::filtrar(texto);
        if (filtrado == texto)
            return;
        // The cursor moves back by the number of characters dropped: "12x" with the cursor at 3
        // becomes "12" with the cursor at 2.
        const int cursor = ui->edtCodigo->cursorPosition() - int(texto.size() - filtrado.size());
        ui->edtCodigo->setText(filtrado);
        ui->edtCodigo->setCursorPosition(std::max(0, cursor));
    });
}

TF_ClassificacaoFinalSegundaVia::~TF_ClassificacaoFinalSegundaVia() = default;

void TF_ClassificacaoFinalSegundaVia::mostrarPortas(const QStringList& portas)
{
    ui->RadioGroup1->adicionarPortas(portas);
    ui->RadioGroup1->selecionarAmbas();
    ui->pnlPortas->show();
}

void TF_ClassificacaoFinalSegundaVia::Imprimir()
{
    const QString codigo = ui->edtCodigo->text().trimmed();
    SegundaViaEtiqueta::Verificacao v;
    try {
        v = SegundaViaEtiqueta::verificar(m_conexao, codigo, m_dataAbate);
    } catch (const AppError& erro) {
        QMessageBox::critical(this, QStringLiteral("Erro"), erro.message());
        return;
    }
    switch (v.resultado) {
    case SegundaViaEtiqueta::Resultado::Vazio:
        return;
    case SegundaViaEtiqueta::Resultado::NaoEncontrado:
        QMessageBox::critical(this, QStringLiteral("Erro"), v.mensagem);
        reject();
        return;
    case SegundaViaEtiqueta::Resultado::DataDiferente:
        QMessageBox::critical(this, QStringLiteral("Erro"), v.mensagem);
        ui->edtCodigo->clear();
        ui->edtCodigo->setFocus();
        return;
    case SegundaViaEtiqueta::Resultado::DataInvalida:
        QMessageBox::warning(this, QStringLiteral("Atenção"), v.mensagem);
        return;
    case SegundaViaEtiqueta::Resultado::Imprimir:
        break;
    }
    // Without the panel the callback gets an empty port, since the radio group was never filled.
    const QString porta = ui->pnlPortas->isVisibleTo(this) ? ui->RadioGroup1->portaEscolhida() : QString();
    // A false from the callback keeps the dialog open with the code still in the field, so the
    // operator can try again.
    if (SegundaVia && !SegundaVia(v.cracha, porta, v.banda))
        return;
    accept();
}

bool TF_ClassificacaoFinalSegundaVia::receberLeitura(const QString& leitura)
{
    // The read replaces what the field held, as a scan into it would; F9 still prints.
    const QString codigo = SegundaViaEtiqueta::filtrar(leitura).left(ui->edtCodigo->maxLength());
    // A read with no usable character is refused and the field keeps its text.
    if (codigo.isEmpty())
        return false;
    ui->edtCodigo->setText(codigo);
    ui->edtCodigo->setFocus();
    return true;
}

void TF_ClassificacaoFinalSegundaVia::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F9) {
        Imprimir();
        return;
    }
    // Enter from a scanner must not close the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}
