/*
 * Shows the pending occurrences in a grid and lets the operator add or remove them. The rows and
 * the removal mode live in OcorrenciasPendentes; the buttons only call it, and its signals come
 * back to redraw the grid or recolour the panel. The band chosen in the selector is kept in the
 * station, from where adicionar takes it. configurar sets the starting state: removal mode off,
 * band taken from the selector, occurrence list opened.
 */
#include "station/screen/PainelOcorrencias.h"

#include "forms/TF_Mensagem7.h"
#include "station/save/OcorrenciasPendentes.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {
const QColor kNavy(0x00, 0x00, 0x80);

void cor(QWidget* widget, QPalette::ColorRole papel, const QColor& c)
{
    // Works on a copy of the palette, so the widget's other colour roles stay as they were.
    QPalette p = widget->palette();
    p.setColor(papel, c);
    widget->setPalette(p);
}
} // namespace

PainelOcorrencias::PainelOcorrencias(TF_ClassificacaoFinal& form, OcorrenciasPendentes& ocorrencias)
    : QObject(&form), m_form(form), m_ocorrencias(ocorrencias)
{
    // mostrar casts the grid's model back to this type, so the grid must keep it.
    auto* modelo = new QStandardItemModel(0, 2, m_form.grdOcorrencias);
    modelo->setHorizontalHeaderLabels({QStringLiteral("Banda"), QStringLiteral("Ocorrência")});
    m_form.grdOcorrencias->setModel(modelo);
    OcorrenciasPendentes& o = m_ocorrencias;
    connect(&o, &OcorrenciasPendentes::alterada, this, &PainelOcorrencias::mostrar);
    connect(&o, &OcorrenciasPendentes::modoExclusaoAlterado, this, [this](bool ativo) {
        // The station's flag follows the signal, so it is right whoever switched the mode.
        m_form.estacao().ModoExclusaoOcorrenciaAtivo = ativo;
        const QColor fundo = ativo ? QColor(Qt::red) : m_form.palette().color(QPalette::Button);
        const QColor texto = ativo ? QColor(Qt::white) : QColor(Qt::black);
        // Without this a plain panel would not paint the Window colour set next.
        m_form.pnlOcorrenciasQualidades->setAutoFillBackground(true);
        cor(m_form.pnlOcorrenciasQualidades, QPalette::Window, fundo);
        for (QLabel* label :
             m_form.pnlOcorrenciasQualidades->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            cor(label, QPalette::WindowText, texto);
        cor(m_form.btnAdicionarOcorrencia, QPalette::ButtonText, ativo ? QColor(Qt::white) : kNavy);
        cor(m_form.btnExcluirOcorrencia, QPalette::ButtonText, ativo ? QColor(Qt::white) : QColor(Qt::red));
        // 8421631 is BGR for a light red.
        cor(m_form.grdOcorrencias, QPalette::Base,
            ativo ? QColor(0xFF, 0x80, 0x80) : m_form.palette().color(QPalette::Base));
        // Nothing can be added by the button while removal mode is on.
        m_form.btnAdicionarOcorrencia->setEnabled(!ativo);
    });
    connect(m_form.btnAdicionarOcorrencia, &QToolButton::clicked, this, &PainelOcorrencias::adicionar);
    connect(m_form.btnExcluirOcorrencia, &QToolButton::clicked, this, &PainelOcorrencias::excluir);
    // Close-up of the band selector.
    connect(m_form.cmbBandaOcorrencia, &QComboBox::activated, this, [this] {
        const QString banda = m_form.cmbBandaOcorrencia->currentText().trimmed();
        if (banda != m_form.estacao().banda)
            m_form.estacao().banda = banda;
    });
    connect(m_form.cmbOcorrencia, &QComboBox::activated, &m_form.estacao().listas.Q_Ocorrencia,
            [this](int linha) { m_form.estacao().listas.Q_Ocorrencia.irPara(linha); });
}

void PainelOcorrencias::mostrar()
{
    auto* modelo = static_cast<QStandardItemModel*>(m_form.grdOcorrencias->model());
    const QList<OcorrenciasPendentes::Linha>& linhas = m_ocorrencias.linhas();
    // Drops surplus rows: going from three occurrences to one leaves a single row, whose items are
    // then replaced.
    modelo->setRowCount(int(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        // The model takes ownership of each item and deletes the one it replaces, so redrawing
        // does not pile up items.
        modelo->setItem(i, 0, new QStandardItem(linhas.at(i).banda));
        modelo->setItem(i, 1, new QStandardItem(linhas.at(i).codigo));
    }
}

void PainelOcorrencias::adicionar()
{
    const ListaDados& lista = m_form.estacao().listas.Q_Ocorrencia;
    const int linha = m_form.cmbOcorrencia->currentIndex();
    // With no occurrence chosen the index is -1 and the id stays null; adicionar of the pending
    // list still gets it, and its result picks the message.
    const QVariant id =
        linha >= 0 ? lista.valor(linha, QStringLiteral("ID_OCORRENCIA_QUALIDADE")) : QVariant();
    const QString codigo = m_form.cmbOcorrencia->currentText();
    const QString banda = m_form.estacao().banda;
    const OcorrenciasPendentes::Resultado resultado = m_ocorrencias.adicionar(id, codigo, banda);
    const QString mensagem = OcorrenciasPendentes::mensagem(resultado, codigo, banda);
    // An empty message means there is nothing to tell the operator.
    if (!mensagem.isEmpty())
        TF_Mensagem7::MostrarMensagem(&m_form, mensagem, 10);
    // Returns to the badge field after a refusal as well, ready for the next reading.
    m_form.EditCracha->setFocus();
}

void PainelOcorrencias::excluir()
{
    // Like the list it shows, the grid's current row is the first until the operator moves it.
    const QModelIndex atual = m_form.grdOcorrencias->currentIndex();
    // With no current cell the first row is removed; with the third row current, index 2 is
    // passed.
    m_ocorrencias.remover(atual.isValid() ? atual.row() : 0);
}

void PainelOcorrencias::ativaDesativaModoExclusao(bool ativo)
{
    // Colours and buttons are not touched here; they change when the pending list signals the new
    // mode.
    m_ocorrencias.ativaDesativaModoExclusao(ativo);
}

void PainelOcorrencias::configurar()
{
    ativaDesativaModoExclusao(false);
    // The selector's activated signal comes only from the user, so the initial band has to be
    // copied by hand.
    m_form.estacao().banda = m_form.cmbBandaOcorrencia->currentText().trimmed();
    m_form.estacao().listas.abrirOcorrencia();
}
