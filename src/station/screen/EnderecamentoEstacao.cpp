/*
 * Keeps the station's address list, its field and drop-down, and the chamber panel showing the
 * same address. When the list opens or scrolls, linhaMudou writes the row into the widgets and
 * runs the chamber query, whose reopening makes mostrarPainel fill the labels. A choice in the
 * drop-down travels the other way: it moves the list, and the widgets follow. The remaining
 * methods answer the owned rule classes, which reach the screen through this object for notices,
 * questions, the reasons dialog, visibility and focus.
 */
#include "station/screen/EnderecamentoEstacao.h"

#include "addressing/MotivosDesclassificacao.h"
#include "addressing/TF_ClassificacaoFinalMotivo.h"
#include "data/AppError.h"
#include "forms/TF_Mensagem7.h"
#include "station/lookups/ListaDadosModel.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

namespace {
const QString kIdEndereco = QStringLiteral("ID_ENDERECO_ALMOXARIFADO");

// Whole numbers plainly; the halves of a per-half plant as "1,5".
QString numero(const QVariant& v)
{
    // A null gives an empty label, which keeps "no value" apart from a real 0.
    if (v.isNull())
        return {};
    // The value is compared with its whole part to choose the decimals: 12.0 equals 12 and shows
    // as "12", while 1.5 differs from 1 and shows as "1,5".
    const double d = v.toDouble();
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(d, 'f', d == double(qint64(d)) ? 0 : 1);
}
} // namespace

// m_gravacao receives m_end by reference, so m_end has to stay declared before it in the class:
// members are built in the order of declaration.
EnderecamentoEstacao::EnderecamentoEstacao(TF_ClassificacaoFinal& form)
    : m_form(form), m_end(form.estacao().conexao(), *this),
      m_gravacao(form.estacao(), form.gravacao(), m_end, *this), m_estorno(form.estacao(), *this)
{
    // The model reads Q_Endereco itself, so a drop-down index is also a list row; irPara and
    // setCurrentIndex rely on this and convert nothing.
    m_form.DBLookupComboBox5->setModel(new ListaDadosModel(
        &m_end.Q_Endereco, {{QStringLiteral("DESCRICAO"), {}}}, kIdEndereco, m_form.DBLookupComboBox5));
    connect(&m_end.Q_Endereco, &ListaDados::linhaMudou, this, &EnderecamentoEstacao::linhaMudou);
    connect(&m_end.Q_Camara, &ListaDados::reaberta, this, &EnderecamentoEstacao::mostrarPainel);
    // The operator's choice moves the list (and the panel follows it).
    connect(m_form.DBLookupComboBox5, &QComboBox::activated, this, [this](int linha) {
        // Caught here because an exception must not leave a slot and run through Qt's event loop.
        try {
            m_end.Q_Endereco.irPara(linha);
        } catch (const AppError& falha) {
            erro(falha.message());
        }
    });
    m_form.DBLookupComboBox5->view()->installEventFilter(this);
    m_form.DBEditEnderecamento->installEventFilter(this);
    connect(m_form.bEstorno, &QToolButton::clicked, this, &EnderecamentoEstacao::bEstornoClick);
    // Reopens the list on the address it already stands on; without a current row there is no
    // address to come back to.
    m_estorno.atualizarEnderecos = [this] {
        if (m_end.Q_Endereco.linhaAtual() >= 0)
            m_gravacao.reabreListaNoEndereco(m_end.enderecoAtual(), true);
    };
}

EnderecamentoEstacao::~EnderecamentoEstacao() = default;

void EnderecamentoEstacao::AbrirListaEnderecos()
{
    const EstacaoClassificacao& e = m_form.estacao();
    m_end.abrirEnderecos(e.empresa(), e.dataAbate());
}

void EnderecamentoEstacao::atualizarPainelCamara()
{
    if (!m_form.DBEditEnderecamento->text().isEmpty())
        painelAtual();
}

void EnderecamentoEstacao::painelAtual()
{
    const EstacaoClassificacao& e = m_form.estacao();
    m_end.atualizarPainelCamaraAtual(e.dataAbate(), e.Q_Parametros.utilizaDesclassificacaoBanda() ? 1 : 0);
}

void EnderecamentoEstacao::bEstornoClick()
{
    m_estorno.bEstornoClick();
}

// The list scrolled (also when it opened): the field and the drop-down show the row, and the
// chamber panel follows it.
void EnderecamentoEstacao::linhaMudou()
{
    ListaDados& l = m_end.Q_Endereco;
    {
        // setCurrentIndex would emit the drop-down's change signals, and this move comes from the
        // list, not from the operator.
        const QSignalBlocker bloqueio(m_form.DBLookupComboBox5);
        m_form.DBLookupComboBox5->setCurrentIndex(l.linhaAtual());
    }
    const QVariant descricao = l.valor(QStringLiteral("DESCRICAO"));
    m_form.DBEditEnderecamento->setText(descricao.isNull() ? QString() : descricao.toString());
    // setText leaves the cursor at the end, which would scroll a long description and hide its
    // beginning.
    m_form.DBEditEnderecamento->setCursorPosition(0);
    if (l.linhaAtual() < 0)
        return;
    try {
        painelAtual();
    } catch (const AppError& falha) {
        erro(falha.message());
    }
}

void EnderecamentoEstacao::mostrarPainel()
{
    const ListaDados& c = m_end.Q_Camara;
    m_form.lblCapacidade->setText(numero(c.valor(QStringLiteral("CAPACIDADE"))));
    m_form.lblEnderecado->setText(numero(c.valor(QStringLiteral("ENDERECADO"))));
    m_form.lblRestante->setText(numero(c.valor(QStringLiteral("RESTANTE"))));
    const QVariant camara = c.valor(QStringLiteral("CAMARA"));
    m_form.lblCamara->setText(camara.isNull() ? QString() : camara.toString());
}

void EnderecamentoEstacao::fechouLista()
{
    try {
        painelAtual();
    } catch (const AppError& falha) {
        erro(falha.message());
    }
    // With labels and manual entry both ticked, the next badge is typed, so the focus goes
    // straight to its field.
    if (m_form.CheckBoxEtiqueta->isChecked() && m_form.CheckBoxManual->isChecked())
        m_form.EditCracha->setFocus();
}

bool EnderecamentoEstacao::eventFilter(QObject* watched, QEvent* event)
{
    // The popup's hiding is watched, not the choice, so closing the list without choosing
    // refreshes the panel too. Both events still go on to their widgets.
    if (watched == m_form.DBLookupComboBox5->view() && event->type() == QEvent::Hide)
        fechouLista();
    else if (watched == m_form.DBEditEnderecamento && event->type() == QEvent::FocusOut &&
             m_end.Q_Endereco.ativa())
        atualizarPainelCamara();
    return QObject::eventFilter(watched, event);
}

// --- Messages ---------------------------------------------------------------------------------

void EnderecamentoEstacao::avisoPainel(const QString& texto)
{
    TF_Mensagem7::AvisoFixo(&m_form, texto);
}

void EnderecamentoEstacao::avisoRotulo(const QString& texto)
{
    TF_Mensagem7::AvisoRotulo(&m_form, texto);
}

void EnderecamentoEstacao::alerta(const QString& texto, int tamanhoFonte)
{
    TF_Mensagem7::MostrarMensagem(&m_form, texto, tamanhoFonte);
}

bool EnderecamentoEstacao::confirmar(const QString& pergunta)
{
    return TF_Mensagem7::Confirmar(&m_form, pergunta);
}

void EnderecamentoEstacao::erro(const QString& texto)
{
    QMessageBox::critical(&m_form, QStringLiteral("Erro"), texto);
}

bool EnderecamentoEstacao::motivosDesclassificacao(MotivosDesclassificacao& motivos)
{
    TF_ClassificacaoFinalMotivo dialogo(motivos, &m_form);
    dialogo.abrir();
    dialogo.exec();
    // A failure inside the dialog is held until exec has returned and is rethrown here, where the
    // caller can catch it.
    if (dialogo.falha())
        std::rethrow_exception(dialogo.falha());
    return dialogo.vOK;
}

bool EnderecamentoEstacao::campoEnderecoVisivel() const
{
    return m_form.telaGravacao().campoEnderecoVisivel();
}

QString EnderecamentoEstacao::textoEndereco() const
{
    return m_form.telaGravacao().textoEndereco();
}

bool EnderecamentoEstacao::listaEnderecoVisivel() const
{
    // isHidden tells whether the drop-down itself was hidden; isVisible would also be false
    // whenever a parent is not on screen.
    return m_form.telaGravacao().campoEnderecoVisivel() && !m_form.DBLookupComboBox5->isHidden();
}

void EnderecamentoEstacao::focarCampoEndereco()
{
    m_form.DBEditEnderecamento->setFocus();
}

void EnderecamentoEstacao::focarListaEndereco()
{
    m_form.DBLookupComboBox5->setFocus();
}
