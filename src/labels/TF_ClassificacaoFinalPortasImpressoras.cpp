/*
 * Offers the printer choice in a radio group and leaves reading it to the caller, through
 * RadioGroup1(), while the dialog still exists.
 */
#include "labels/TF_ClassificacaoFinalPortasImpressoras.h"

#include "labels/GrupoPortasImpressoras.h"
#include "ui_TF_ClassificacaoFinalPortasImpressoras.h"

#include <QKeyEvent>

TF_ClassificacaoFinalPortasImpressoras::TF_ClassificacaoFinalPortasImpressoras(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_ClassificacaoFinalPortasImpressoras>())
{
    ui->setupUi(this);
    connect(ui->btnImprime, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btnSair, &QToolButton::clicked, this, &QDialog::reject);
}

TF_ClassificacaoFinalPortasImpressoras::~TF_ClassificacaoFinalPortasImpressoras() = default;

GrupoPortasImpressoras* TF_ClassificacaoFinalPortasImpressoras::RadioGroup1() const
{
    return ui->RadioGroup1;
}

void TF_ClassificacaoFinalPortasImpressoras::keyPressEvent(QKeyEvent* event)
{
    // F9 goes through the button's click, so it does nothing while the button is disabled. Other
    // keys keep QDialog's handling, such as Escape to reject.
    if (event->key() == Qt::Key_F9) {
        ui->btnImprime->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
