#include "station/TF_ClassificacaoFinal.h"

#include <QLabel>
#include <QVBoxLayout>

TF_ClassificacaoFinal::TF_ClassificacaoFinal(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_ClassificacaoFinal"));
    setWindowTitle(QStringLiteral("Classificação Final"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Classificação Final"), this);
    QFont font = label->font();
    font.setPointSize(24);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(1024, 700);
}
