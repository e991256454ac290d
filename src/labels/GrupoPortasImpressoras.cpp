/*
 * Keeps the two radio buttons and the port list in step, so that the list has a current row only
 * while a single port is being chosen. The setters act through the buttons' toggled signals, and
 * portaEscolhida reads the resulting state.
 */
#include "labels/GrupoPortasImpressoras.h"

#include "ui_GrupoPortasImpressoras.h"

GrupoPortasImpressoras::GrupoPortasImpressoras(QWidget* parent)
    : QGroupBox(parent), ui(std::make_unique<Ui::GrupoPortasImpressoras>())
{
    ui->setupUi(this);
    // toggled also fires on the button that loses its mark, hence the early return.
    connect(ui->rbAmbas, &QRadioButton::toggled, this, [this](bool marcado) {
        if (!marcado)
            return;
        ui->lstPortas->clearSelection();
        ui->lstPortas->setCurrentRow(-1);
        ui->lstPortas->setEnabled(false);
    });
    connect(ui->rbPorta, &QRadioButton::toggled, this, [this](bool marcado) {
        if (!marcado)
            return;
        ui->lstPortas->setEnabled(true);
        if (ui->lstPortas->count() > 0)
            ui->lstPortas->setCurrentRow(0);
    });
}

GrupoPortasImpressoras::~GrupoPortasImpressoras() = default;

void GrupoPortasImpressoras::adicionarPortas(const QStringList& portas)
{
    ui->lstPortas->addItems(portas);
}

void GrupoPortasImpressoras::selecionarAmbas()
{
    ui->rbAmbas->setChecked(true);
}

void GrupoPortasImpressoras::selecionarPorta(const QString& porta)
{
    // Checking the button first lets its handler enable the list and select row 0; the wanted port
    // then replaces that row. A name not in the list leaves the selection as it is.
    ui->rbPorta->setChecked(true);
    const QList<QListWidgetItem*> itens = ui->lstPortas->findItems(porta, Qt::MatchExactly);
    if (!itens.isEmpty())
        ui->lstPortas->setCurrentItem(itens.first());
}

QString GrupoPortasImpressoras::portaEscolhida() const
{
    if (!ui->rbPorta->isChecked() || !ui->lstPortas->currentItem())
        return {};
    return ui->lstPortas->currentItem()->text();
}
