/*
 * Modal dialog in which the operator marks reasons, with the rules left to
 * MotivosDesclassificacao. abrir loads the reasons and fills the combo, so it has to run before
 * the operator can choose. OK maps the marked positions to codes and passes them to escolher,
 * whose result keeps the dialog open or closes it with vOK set. An AppError closes it with vOK
 * false and is kept in m_falha for the caller.
 */
#include "addressing/TF_ClassificacaoFinalMotivo.h"

#include "addressing/ComboMarcacao.h"
#include "addressing/MotivosDesclassificacao.h"
#include "data/AppError.h"
#include "forms/TF_Mensagem7.h"
#include "ui_TF_ClassificacaoFinalMotivo.h"

#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

TF_ClassificacaoFinalMotivo::TF_ClassificacaoFinalMotivo(MotivosDesclassificacao& motivos, QWidget* parent)
    : TCF_Single_Form7(parent), m_ui(std::make_unique<Ui::TF_ClassificacaoFinalMotivo>()), m_motivos(motivos)
{
    setObjectName(QStringLiteral("F_ClassificacaoFinalMotivo"));
    setWindowTitle(QStringLiteral("Motivo de Desclassificação"));
    auto* corpo = new QWidget(clientArea());
    m_ui->setupUi(corpo);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(corpo);
    B_Ok = m_ui->B_Ok;
    B_Cancelar = m_ui->B_Cancelar;
    lblMotivo = m_ui->lblMotivo;
    cmbMotivo = m_ui->cmbMotivo;
    // OK first on the toolbar, then Cancelar; closing the window is Cancelar too.
    QAction* sair = nullptr;
    // The toolbar inserts before an action, not a widget, so the action that holds B_Sair has to
    // be found first. With a null action the two buttons would go to the end of the bar.
    for (QAction* acao : ToolBar1->actions())
        if (ToolBar1->widgetForAction(acao) == B_Sair)
            sair = acao;
    ToolBar1->insertWidget(sair, B_Ok);
    ToolBar1->insertWidget(sair, B_Cancelar);
    B_Sair->hide();
    // A toolbar shows its widgets through their actions, so the action is hidden as well as the
    // button.
    if (sair)
        sair->setVisible(false);
    connect(B_Ok, &QToolButton::clicked, this, &TF_ClassificacaoFinalMotivo::okClick);
    connect(B_Cancelar, &QToolButton::clicked, this, &TF_ClassificacaoFinalMotivo::cancelarClick);
    connect(cmbMotivo, &ComboMarcacao::aberturaMudou, this, &TF_ClassificacaoFinalMotivo::mostrarItens);
    setFixedSize(440, 160);
}

TF_ClassificacaoFinalMotivo::~TF_ClassificacaoFinalMotivo() = default;

void TF_ClassificacaoFinalMotivo::abrir()
{
    m_motivos.abrir();
    vOK = false;
    // The items must be there before they are marked, because the loop below runs over the combo's
    // count.
    mostrarItens(false);
    for (int i = 0; i < cmbMotivo->count(); ++i)
        cmbMotivo->setMarcado(i, i == 0);
}

void TF_ClassificacaoFinalMotivo::mostrarItens(bool aberta)
{
    QStringList textos;
    // Both forms keep the order of motivos(), and okClick relies on this to turn a marked position
    // into a code.
    for (const MotivosDesclassificacao::Motivo& m : m_motivos.motivos())
        textos << (aberta ? m.descricao : m.sigla);
    cmbMotivo->setItens(textos);
}

void TF_ClassificacaoFinalMotivo::okClick()
{
    QStringList siglas;
    const QList<MotivosDesclassificacao::Motivo>& motivos = m_motivos.motivos();
    for (int i : cmbMotivo->marcados())
        if (i < motivos.size())
            siglas << motivos.at(i).sigla;
    MotivosDesclassificacao::Resultado r;
    try {
        r = m_motivos.escolher(siglas);
    } catch (const AppError&) {
        // Nothing may cross the dialog's event loop: the caller raises it again.
        m_falha = std::current_exception();
        vOK = false;
        reject();
        return;
    }
    switch (r) {
    case MotivosDesclassificacao::Resultado::NenhumMarcado:
        TF_Mensagem7::AvisoFixo(this, MotivosDesclassificacao::mensagemNenhumMotivo());
        cmbMotivo->setFocus();
        return;
    case MotivosDesclassificacao::Resultado::EnderecoMudou:
        TF_Mensagem7::AvisoFixo(this, MotivosDesclassificacao::mensagemEnderecoMudou());
        cmbMotivo->setFocus();
        return;
    case MotivosDesclassificacao::Resultado::Registrado:
        vOK = true;
        accept();
        return;
    case MotivosDesclassificacao::Resultado::NadaRegistrado:
        break;
    }
    // A yes keeps the dialog open for another reason; a no closes it with vOK false.
    if (TF_Mensagem7::Confirmar(this, m_motivos.perguntaNadaRegistrado())) {
        cmbMotivo->setFocus();
        return;
    }
    vOK = false;
    reject();
}

void TF_ClassificacaoFinalMotivo::cancelarClick()
{
    vOK = false;
    reject();
}

bool TF_ClassificacaoFinalMotivo::FormKeyPress(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the combo opens or closes its list and is consumed here, so the base form does not
    // handle it.
    if (enter && ActiveControl() == cmbMotivo) {
        if (cmbMotivo->aberta())
            cmbMotivo->hidePopup();
        else
            cmbMotivo->showPopup();
        return true;
    }
    return TCF_Single_Form7::FormKeyPress(event);
}
