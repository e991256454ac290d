/*
 * Shows the files already loaded in ImpressaoGRF, keeps their ticks in that shared list and sends
 * the ticked ones to sPorta. The list belongs to the dialog that opened this one, so it must be
 * loaded before construction and outlive this window. After a send the log and the grid are
 * refilled from the outcome.
 */
#include "labels/TF_ImpressaoGRF7_Enviar.h"

#include "labels/ImpressaoGRF.h"
#include "ui_TF_ImpressaoGRF7_Enviar.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QSignalBlocker>

TF_ImpressaoGRF7_Enviar::TF_ImpressaoGRF7_Enviar(ImpressaoGRF& grf, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_ImpressaoGRF7_Enviar>()), m_grf(grf)
{
    ui->setupUi(this);
    ui->grdArquivos->horizontalHeader()->setStretchLastSection(true);
    connect(ui->btnEnviar, &QToolButton::clicked, this, &TF_ImpressaoGRF7_Enviar::Enviar);
    connect(ui->btnSair, &QToolButton::clicked, this, &QDialog::reject);
    // The row is the index in m_grf.arquivos, so the grid must keep the list's order.
    connect(ui->grdArquivos, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0 && item->row() < m_grf.arquivos.size())
            m_grf.arquivos[item->row()].selecionado = item->checkState() == Qt::Checked ? 1 : 0;
    });
    mostrarArquivos();
}

TF_ImpressaoGRF7_Enviar::~TF_ImpressaoGRF7_Enviar() = default;

QString TF_ImpressaoGRF7_Enviar::log() const
{
    return ui->Memo1->toPlainText();
}

void TF_ImpressaoGRF7_Enviar::mostrarArquivos()
{
    // Keeps the cells being filled from reaching the itemChanged handler, which writes into the
    // same list.
    const QSignalBlocker quieto(ui->grdArquivos);
    ui->grdArquivos->setRowCount(int(m_grf.arquivos.size()));
    for (int i = 0; i < m_grf.arquivos.size(); ++i) {
        const ImpressaoGRF::Arquivo& a = m_grf.arquivos.at(i);
        auto* marca = new QTableWidgetItem();
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        marca->setCheckState(a.selecionado == 1 ? Qt::Checked : Qt::Unchecked);
        ui->grdArquivos->setItem(i, 0, marca);
        ui->grdArquivos->setItem(i, 1, new QTableWidgetItem(a.nome));
        ui->grdArquivos->setItem(i, 2, new QTableWidgetItem(a.id.toString()));
        ui->grdArquivos->setItem(i, 3, new QTableWidgetItem(a.descricaoPacote));
        ui->grdArquivos->setItem(i, 4, new QTableWidgetItem(a.status));
    }
    if (!m_grf.arquivos.isEmpty())
        ui->grdArquivos->setCurrentCell(0, 0);
}

void TF_ImpressaoGRF7_Enviar::Enviar()
{
    ui->Memo1->clear();
    // enviar() reports errors through the callback, so a box can appear while the sending is still
    // under way; the log is written only once it returns.
    const ImpressaoGRF::ResultadoEnvio r = m_grf.enviar(
        sPorta, [this](const QString& texto) { QMessageBox::critical(this, QStringLiteral("Erro"), texto); });
    // With nothing ticked only the warning appears: the log stays empty and the grid is left
    // alone.
    if (r.nenhumMarcado) {
        QMessageBox::warning(this, QStringLiteral("Atenção"), r.mensagem);
        return;
    }
    for (const QString& linha : r.log)
        ui->Memo1->appendPlainText(linha);
    // Redraws the grid so that the status column shows what the sending left in each file.
    mostrarArquivos();
    if (r.falhas > 0)
        QMessageBox::warning(this, QStringLiteral("Atenção"), r.mensagem);
    else
        QMessageBox::information(this, QStringLiteral("Informação"), r.mensagem);
}
