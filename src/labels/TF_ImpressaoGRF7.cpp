/*
 * Shows the graphics packages and layouts held by ImpressaoGRF, lets the operator tick packages
 * and opens the sending dialog for their files. The ticks live in m_grf.pacotes: a click in the
 * grid writes there by row, while the selection buttons change the list and redraw the grid from
 * it. The first show loads the data, and each way out passes through Sair(), which ends the
 * ImpressaoGRF work once.
 */
#include "labels/TF_ImpressaoGRF7.h"

#include "data/AppError.h"
#include "labels/TF_ImpressaoGRF7_Enviar.h"
#include "labels/TF_PortaImpressao7.h"
#include "ui_TF_ImpressaoGRF7.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QSignalBlocker>

TF_ImpressaoGRF7::TF_ImpressaoGRF7(Connection& conexao, PrinterPorts& portas, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_ImpressaoGRF7>()), m_grf(conexao, portas)
{
    ui->setupUi(this);
    ui->grdPacotes->horizontalHeader()->setStretchLastSection(true);
    ui->grdLayouts->horizontalHeader()->setStretchLastSection(true);
    connect(ui->btnArquivos, &QToolButton::clicked, this, &TF_ImpressaoGRF7::Arquivos);
    connect(ui->btnPorta, &QToolButton::clicked, this, &TF_ImpressaoGRF7::Porta);
    connect(ui->btnSair, &QToolButton::clicked, this, &TF_ImpressaoGRF7::Sair);
    connect(ui->btnSelecionar, &QToolButton::clicked, this, [this] {
        m_grf.selecionarTodos();
        mostrarPacotes();
    });
    connect(ui->btnDesmarcar, &QToolButton::clicked, this, [this] {
        m_grf.desmarcarTodos();
        mostrarPacotes();
    });
    connect(ui->btnInverter, &QToolButton::clicked, this, [this] {
        m_grf.inverterSelecao();
        mostrarPacotes();
    });
    // Rows and pacotes share their index, so unticking row 2 clears pacotes[2].selecionado.
    // Sorting the grid or reordering the list without a redraw would break that.
    connect(ui->grdPacotes, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0 && item->row() < m_grf.pacotes.size())
            m_grf.pacotes[item->row()].selecionado = item->checkState() == Qt::Checked ? 1 : 0;
    });
}

TF_ImpressaoGRF7::~TF_ImpressaoGRF7() = default;

void TF_ImpressaoGRF7::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again; the flag keeps the load to the first
    // one.
    if (m_aberto)
        return;
    m_aberto = true;
    try {
        // An error here does not close the dialog: the grids show whatever the lists hold, and the
        // files button stays disabled when there are no packages.
        m_grf.abrir();
    } catch (const AppError& erro) {
        QMessageBox::critical(this, QStringLiteral("Erro"), erro.message());
    }
    ui->btnArquivos->setEnabled(!m_grf.pacotes.isEmpty());
    mostrarPacotes();
    ui->grdLayouts->setRowCount(int(m_grf.layouts.size()));
    for (int i = 0; i < m_grf.layouts.size(); ++i) {
        ui->grdLayouts->setItem(i, 0, new QTableWidgetItem(m_grf.layouts.at(i).id.toString()));
        ui->grdLayouts->setItem(i, 1, new QTableWidgetItem(m_grf.layouts.at(i).descricao));
    }
    ui->PageControl1->setCurrentWidget(ui->tsPacotes);
}

void TF_ImpressaoGRF7::mostrarPacotes()
{
    // Filling the cells would otherwise emit itemChanged and run the handler that writes ticks
    // back into the list being drawn.
    const QSignalBlocker quieto(ui->grdPacotes);
    ui->grdPacotes->setRowCount(int(m_grf.pacotes.size()));
    for (int i = 0; i < m_grf.pacotes.size(); ++i) {
        const ImpressaoGRF::Pacote& p = m_grf.pacotes.at(i);
        auto* marca = new QTableWidgetItem();
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        marca->setCheckState(p.selecionado == 1 ? Qt::Checked : Qt::Unchecked);
        ui->grdPacotes->setItem(i, 0, marca);
        ui->grdPacotes->setItem(i, 1, new QTableWidgetItem(p.id.toString()));
        ui->grdPacotes->setItem(i, 2, new QTableWidgetItem(p.descricao));
    }
    if (!m_grf.pacotes.isEmpty())
        ui->grdPacotes->setCurrentCell(0, 0);
}

// Loads the files of the chosen packages into m_grf before the sending dialog exists, because that
// dialog draws them in its constructor. An error, a missing port or an empty file list stops here
// with its message.
void TF_ImpressaoGRF7::Arquivos()
{
    ImpressaoGRF::ResultadoCarga carga;
    try {
        carga = m_grf.carregarArquivos();
    } catch (const AppError& erro) {
        QMessageBox::critical(this, QStringLiteral("Erro"), erro.message());
        return;
    }
    if (carga.carga == ImpressaoGRF::Carga::SemPorta) {
        QMessageBox::critical(this, QStringLiteral("Erro"), carga.mensagem);
        return;
    }
    if (carga.carga == ImpressaoGRF::Carga::SemArquivos) {
        QMessageBox::warning(this, QStringLiteral("Atenção"), carga.mensagem);
        return;
    }
    TF_ImpressaoGRF7_Enviar enviar(m_grf, this);
    // The port must be set before exec(), as Enviar() reads it when the button is pressed.
    enviar.sPorta = carga.porta;
    enviar.exec();
}

void TF_ImpressaoGRF7::Porta()
{
    TF_PortaImpressao7 porta(this);
    porta.exec();
}

void TF_ImpressaoGRF7::Sair()
{
    if (!m_saiu) {
        // Set before the call, so a failing sair() is not run again. The error is shown and the
        // dialog still closes.
        m_saiu = true;
        try {
            m_grf.sair();
        } catch (const AppError& erro) {
            QMessageBox::critical(this, QStringLiteral("Erro"), erro.message());
        }
    }
    // The base version is named on purpose: a plain reject() would call the override below, which
    // calls Sair() again without end.
    QDialog::reject();
}

void TF_ImpressaoGRF7::reject()
{
    // Escape and the window's close button leave as "&Sair" does.
    Sair();
}
