/*
 * Turns keys, scanned codes and serial reader packets into actions on the classification form. A
 * packet is offered first to an open dialog that takes readings; otherwise it is handled at once,
 * waits until nothing is in progress, or is refused with a notice. Handling it either runs a
 * command code or opens the badge's slaughter record, and may go on to save it. Keys come through
 * FormKeyPress, which serves the shortcuts and collects characters into codes for the same
 * ExecutarComando. The collected text is held both in m_coletor and in the station's
 * vCodigoBarraUSB, and the two must stay in step.
 */
#include "station/screen/EntradaIdentificacao.h"

#include "data/AppError.h"
#include "data/Rotinas7.h"
#include "forms/DialogoLeitura.h"
#include "forms/ModalDialogTracker.h"
#include "forms/SoundFiles.h"
#include "forms/SoundPlayer.h"
#include "forms/TF_Mensagem7.h"
#include "forms/TF_VerificaSenha.h"
#include "station/input/IdentificationText.h"
#include "station/input/ReaderCommand.h"
#include "station/input/ReaderPacket.h"
#include "station/input/RegrasEntrada.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <utility>

namespace {
// How often waiting packets are tried again while something is in progress: at 50 ms, about 20
// times a second.
constexpr int kIntervaloEsperaMs = 50;

// Brings a window in front of the others (restoring it when minimised).
void TrazerJanelaFrente(QWidget* janela)
{
    if (janela->isMinimized())
        janela->showNormal();
    janela->raise();
    janela->activateWindow();
}
} // namespace

EntradaIdentificacao::EntradaIdentificacao(TF_ClassificacaoFinal& form)
    : QObject(&form), m_form(form), m_leitor(new LeitorSerialEstacao(form)), m_listas(form), m_manual(form),
      m_dialogos(new ModalDialogTracker(&form, this)), m_espera(new QTimer(this))
{
    m_espera->setInterval(kIntervaloEsperaMs);
    connect(m_espera, &QTimer::timeout, this, &EntradaIdentificacao::processarPendentes);
    connect(m_leitor, &LeitorSerialEstacao::pacoteRecebido, this,
            &EntradaIdentificacao::ProcessarPacoteLeitor);
    // toggled also fires on setChecked, so F2, F4 and the command codes run the same handler as a
    // mouse click. The flag tells which of the two boxes changed.
    connect(m_form.CheckBoxManual, &QCheckBox::toggled, this, [this] { CheckBoxManualClick(false); });
    connect(m_form.CheckBoxEtiqueta, &QCheckBox::toggled, this, [this] { CheckBoxManualClick(true); });
    connect(m_form.TimerLeitorUSB, &QTimer::timeout, this, &EntradaIdentificacao::TimerLeitorUSBTimer);
    connect(m_form.TimerFocoAutomatico, &QTimer::timeout, this,
            &EntradaIdentificacao::TimerFocoAutomaticoTimer);
    m_form.EditCracha->installEventFilter(this);
    // Done last, when the packet signal already has its receiver.
    ligarPorta();
}

EntradaIdentificacao::~EntradaIdentificacao() = default;

QString EntradaIdentificacao::mensagemOcorrenciaNaoLocalizada()
{
    return QStringLiteral("Atenção! Código Ocorrência não localizado. Por vafor verifique.");
}

// --- Keys -------------------------------------------------------------------------------------

QWidget* EntradaIdentificacao::controleAtivo() const
{
    QWidget* foco = QApplication::focusWidget();
    // While another window has the focus, the form's own last focused control is taken, so a
    // packet is still judged by where the operator was on this form.
    return foco && foco->window() == &m_form ? foco : m_form.focusWidget();
}

bool EntradaIdentificacao::automatico() const
{
    return m_form.CheckBoxEtiqueta->isChecked();
}

bool EntradaIdentificacao::podeFocar(QWidget* widget) const
{
    return widget->isVisible() && widget->isEnabled();
}

bool EntradaIdentificacao::especiePodeFocar() const
{
    // The species list shows only on F5; it may take the focus wherever the gender is chosen here.
    return m_form.isVisible() && m_form.DBLookupComboBox1->isEnabled() && m_form.estacao().InformaGenero();
}

// True means the key was used up here; false leaves it to the control that has the focus.
bool EntradaIdentificacao::FormKeyPress(QKeyEvent* event, QWidget* ativo)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event->key();
    EstacaoClassificacao& e = m_form.estacao();

    if (ctrl && shift && !alt && (key == Qt::Key_D || (key == Qt::Key_4 && (mods & Qt::KeypadModifier)))) {
        alterarDataAbate();
        return true;
    }

    if (key >= Qt::Key_F2 && key <= Qt::Key_F12 && !ctrl) {
        // With Alt, F2 to F11 are left alone, so Alt+F4 keeps its usual meaning for the window.
        // F12 goes on because Alt chooses there between the occurrence and the half.
        if (alt && key != Qt::Key_F12)
            return false;
        try {
            switch (key) {
            case Qt::Key_F2:
                m_form.CheckBoxManual->setChecked(!m_form.CheckBoxManual->isChecked());
                break;
            case Qt::Key_F3:
                m_form.EditCracha->setFocus();
                break;
            case Qt::Key_F4:
                m_form.CheckBoxEtiqueta->setChecked(!m_form.CheckBoxEtiqueta->isChecked());
                break;
            case Qt::Key_F5:
                if (e.InformaGenero())
                    m_listas.regraLista(Lista::Especie);
                else
                    m_form.DBLookupComboBox1->hide();
                break;
            case Qt::Key_F6:
                m_listas.regraLista(Lista::Destino);
                break;
            case Qt::Key_F7:
                m_listas.regraLista(Lista::Tipificacao);
                break;
            case Qt::Key_F8:
                m_listas.regraQualidade();
                break;
            case Qt::Key_F9:
                // B_GravaClick is called directly and not through the button, so the button's
                // state has to be tested by hand.
                if (m_form.B_Grava->isEnabled())
                    m_form.B_GravaClick();
                break;
            case Qt::Key_F10:
                if (m_form.pnlIdade->isVisible())
                    m_listas.regraLista(Lista::Idade);
                break;
            case Qt::Key_F11:
                if (e.Q_Parametros.utilizaEnderecoClassFinal())
                    m_listas.regraLista(Lista::Endereco);
                break;
            case Qt::Key_F12:
                if (m_form.pnlOcorrenciasQualidades->isVisible())
                    (alt ? m_form.cmbOcorrencia : m_form.cmbBandaOcorrencia)->setFocus();
                break;
            default:
                break;
            }
        } catch (const AppError& falha) {
            erro(falha.message());
        }
        // The key is used up even when its case did nothing, as with F9 while saving is disabled.
        return true;
    }

    if (ctrl || alt)
        return false;
    // Both Enter keys are fed to the collector as '\r', whatever text their events carry. Other
    // keys without text, such as arrows or Shift alone, stop at the next test.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QString texto = event->text();
    if (!enter && texto.isEmpty())
        return false;
    const QChar c = enter ? QLatin1Char('\r') : texto.at(0);

    // The collected code is the station's field; the save may have emptied it.
    if (e.vCodigoBarraUSB.isEmpty())
        m_coletor.clear();
    const KeyboardCodeCollector::Result r = m_coletor.feed(c);
    // Copied back after each character because teclaCracha reads the station's field to decide
    // which characters it lets through.
    e.vCodigoBarraUSB = m_coletor.code();
    if (r == KeyboardCodeCollector::Result::Consumed)
        return true;
    if (r == KeyboardCodeCollector::Result::CodeReady) {
        const QString codigo = m_coletor.takeCode();
        // Emptied before the command runs: if the command opens a dialog and more keys come in,
        // the empty field makes the collector start afresh instead of adding to the old code.
        e.vCodigoBarraUSB.clear();
        ExecutarComando(codigo);
        return true;
    }
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    if (c.isDigit() && c.unicode() < 128 && ativo != m_form.EditCracha)
        m_form.EditCracha->setFocus(); // the digit itself still goes where it was typed
    return false;
}

bool EntradaIdentificacao::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form.EditCracha && event->type() == QEvent::KeyPress)
        return teclaCracha(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool EntradaIdentificacao::teclaCracha(QKeyEvent* event)
{
    const EstacaoClassificacao& e = m_form.estacao();
    const bool manual = m_form.CheckBoxManual->isChecked();
    // With reader type "L" and manual entry off, a paste is swallowed and the clipboard emptied,
    // so a number cannot be pasted in place of a reading.
    if (e.parametroPeriferico.TipoLeitor == QStringLiteral("L") && !manual &&
        event->matches(QKeySequence::Paste)) {
        QGuiApplication::clipboard()->clear();
        return true;
    }
    const QString texto = event->text();
    // These keys move, delete or confirm. They skip the character filter and do not start the
    // reader timer.
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return false;
    default:
        break;
    }
    if (texto.isEmpty())
        return false;
    const QChar c = texto.at(0);
    // Digits, the letters A and B for the halves, backspace and the control characters of copy,
    // cut and paste get through. "7" and "b" are accepted and "C" is dropped, unless the collected
    // code begins with "X", when everything passes.
    const bool passa = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('A') ||
                       c == QLatin1Char('B') || c == QLatin1Char('a') || c == QLatin1Char('b') ||
                       c == QLatin1Char('\b') || c == QChar(0x03) || c == QChar(0x18) || c == QChar(0x16) ||
                       e.vCodigoBarraUSB.startsWith(QLatin1Char('X'));
    // Started by the first key and not restarted by the following ones, so the interval runs from
    // the start of the entry. A key that the filter drops starts it too.
    if (!manual && !m_form.TimerLeitorUSB->isActive())
        m_form.TimerLeitorUSB->start();
    return !passa;
}

// --- Packets and command codes -----------------------------------------------------------------

void EntradaIdentificacao::ProcessarPacoteLeitor(const QString& pacote)
{
    // A dialog comes before the queue: it counts as something in progress, so its own reading
    // would otherwise wait until it closed.
    if (entregarAoDialogo(pacote))
        return;
    switch (m_pendentes.arrive(pacote, ocupada())) {
    case ReaderPacketQueue::Arrival::HandleNow:
        tratarPacote(pacote);
        break;
    case ReaderPacketQueue::Arrival::Waits:
        // start on a running timer would begin its interval again, and a steady stream of packets
        // could then put off the retry.
        if (!m_espera->isActive())
            m_espera->start();
        break;
    case ReaderPacketQueue::Arrival::Refused:
        recusar(pacote);
        break;
    }
}

bool EntradaIdentificacao::ocupada()
{
    // A packet handled under a dialog would act beneath whatever opened it: a typed badge's
    // notice, a save waiting in its transaction for the operator's answer, a toolbar dialog.
    return m_processando || m_dialogos->active();
}

bool EntradaIdentificacao::entregarAoDialogo(const QString& pacote)
{
    // Only the dialog on top takes it (not one beneath a message), and a command code stays the
    // station's.
    auto* dialogo = dynamic_cast<DialogoLeitura*>(QApplication::activeModalWidget());
    const QString mantido = ReaderPacket::keep(pacote);
    // receberLeitura stands last because it may act on the packet; the dialog is asked only once
    // the packet is known to begin with a digit. Its refusal sends the packet back to the normal
    // path.
    if (!dialogo || mantido.isEmpty() || !mantido.at(0).isDigit() || !dialogo->receberLeitura(pacote))
        return false;
    // Announced here as in tratarPacote, so a listener hears of the packet whichever path took it.
    // Refused and discarded packets are not announced.
    Q_EMIT pacoteProcessado(pacote);
    return true;
}

void EntradaIdentificacao::tratarPacote(const QString& pacote)
{
    // A message shown during the handling runs its own event loop, where further packets can
    // arrive; the flag makes those wait. processarPacote must keep its exceptions inside, or the
    // flag would stay set and later packets would find the station busy for good.
    m_processando = true;
    processarPacote(pacote);
    m_processando = false;
    Q_EMIT pacoteProcessado(pacote);
    // The next packet comes from the event loop and not from a direct call, so a long queue does
    // not nest one handling inside another.
    if (!m_pendentes.isEmpty())
        QTimer::singleShot(0, this, &EntradaIdentificacao::processarPendentes);
}

void EntradaIdentificacao::processarPendentes()
{
    // Once the form is hidden there is no screen to act on, so the waiting packets are dropped and
    // not kept for its return.
    if (m_pendentes.isEmpty() || !m_form.isVisible()) {
        m_pendentes.clear();
        m_espera->stop();
        return;
    }
    // Read while a message stood over a dialog that takes labels: that dialog's once on top again.
    while (!m_pendentes.isEmpty() && entregarAoDialogo(m_pendentes.first()))
        m_pendentes.takeFirst();
    if (m_pendentes.isEmpty()) {
        m_espera->stop();
        return;
    }
    // This may have been reached from the single shot with the timer stopped, so the timer is
    // started again to keep trying.
    if (ocupada()) {
        if (!m_espera->isActive())
            m_espera->start();
        return;
    }
    // One packet per call. The timer is not needed for the rest, since tratarPacote schedules the
    // next call itself when packets remain.
    m_espera->stop();
    tratarPacote(m_pendentes.takeFirst());
}

void EntradaIdentificacao::descartarPendentes()
{
    m_pendentes.clear();
    m_espera->stop();
}

void EntradaIdentificacao::recusar(const QString& pacote)
{
    // The first of a run is heard with its message; the others while it is pending or open.
    const bool primeira = m_recusadas.isEmpty() && !m_avisandoRecusa;
    // Added before the notice is scheduled, so the list already holds this packet when
    // avisarRecusadas runs, and a second refusal in between finds it non-empty and only sounds.
    m_recusadas << pacote;
    if (primeira) {
        QTimer::singleShot(0, this, &EntradaIdentificacao::avisarRecusadas);
        return;
    }
    try {
        SoundPlayer::current().play(SoundFiles::erro());
    } catch (...) {
        // The sound never stops the reader.
    }
}

void EntradaIdentificacao::avisarRecusadas()
{
    // Shown from the event loop, not from the port's delivery, so that the reader is read on
    // (and what it refuses meanwhile is named in the next message).
    if (m_avisandoRecusa)
        return;
    m_avisandoRecusa = true;
    // The list is emptied before the message opens, so what is refused meanwhile gathers in a new
    // one. With one packet refused and two more while its message is open, the first message
    // covers one and the second covers two.
    while (!m_recusadas.isEmpty())
        TF_Mensagem7::MostrarMensagem(&m_form,
                                      ReaderPacketQueue::refusalMessage(std::exchange(m_recusadas, {})), 14);
    m_avisandoRecusa = false;
}

void EntradaIdentificacao::processarPacote(const QString& pacote)
{
    EstacaoClassificacao& e = m_form.estacao();
    try {
        const ReaderPacket d = ReaderPacket::decide(
            pacote, IdentificationText::format(e.Q_Parametros.metodoIdentificaAnimalAbate()), e.dataAbate());
        if (d.kind == ReaderPacket::Kind::Command) {
            ExecutarComando(d.command);
            return;
        }
        if (d.kind == ReaderPacket::Kind::Nothing)
            return;

        bool parou = false;
        // The badge part of a label counts only with the focus in the badge field. Elsewhere the
        // record in hand stays and just the quick code below is applied.
        if (controleAtivo() == m_form.EditCracha) {
            m_form.EditCracha->setText(d.kept);
            e.vBanda = d.fields.banda;
            // The record is opened before the label's date is checked, which is why both failing
            // dates have to close it again.
            const bool encontrado = e.AbreRegistroAbate(d.fields.badge, e.vBanda);
            switch (IdentificationText::checkLabelDate(d.fields.labelDate, e.dataAbate())) {
            case IdentificationText::DateCheck::Invalid:
                // A label of another day must not leave that day's record in hand.
                e.registro.fechar();
                TF_Mensagem7::MostrarMensagem(&m_form, QStringLiteral("Data inválida"), 18);
                parou = true;
                break;
            case IdentificationText::DateCheck::OtherDay:
                e.registro.fechar();
                m_form.aviso(QStringLiteral("Data da Etiqueta Inválida: ") + d.fields.labelDate);
                parou = true;
                break;
            case IdentificationText::DateCheck::Ok:
                break;
            }
            // A wrong date has already set parou, so the operator gets one notice, about the date,
            // even when the badge was not found either.
            if (!parou && !encontrado) {
                m_form.aviso(QStringLiteral("Crachá inexistente ou Já foi Lido ! "));
                m_form.EditCracha->setFocus();
                parou = true;
            }
            if (!parou) {
                e.registro.editar();
                // Without automatic mode the operator goes on from the species field and the quick
                // code is skipped. In automatic mode the record is saved at once when no gender
                // confirmation is asked; otherwise it stays in edit for the operator.
                if (!automatico()) {
                    m_form.DBEditEspecie->setFocus();
                    parou = true;
                } else if (e.Q_Parametros.confirmarGeneroClasFinal() == 0) {
                    m_form.B_GravaClick();
                }
            }
        }
        if (parou || d.quickCode == ReaderPacket::QuickCode::None)
            return;
        // The codes without a field return from the switch, so campo is set when the text is
        // written. A new quick code needs its own case, or the pointer would stay null.
        QLineEdit* campo = nullptr;
        switch (d.quickCode) {
        case ReaderPacket::QuickCode::Especie:
            campo = m_form.DBEditEspecie;
            break;
        case ReaderPacket::QuickCode::TipificacaoGado:
            campo = m_form.DBEditTipificacao;
            break;
        case ReaderPacket::QuickCode::QualidadeCarcaca:
            campo = m_form.DBEditQualidade;
            break;
        case ReaderPacket::QuickCode::TipificacaoCarcaca:
            campo = m_form.DBEdiTipificacaoCarcaca;
            break;
        case ReaderPacket::QuickCode::Gravar:
            m_form.B_GravaClick();
            return;
        case ReaderPacket::QuickCode::None:
            return;
        }
        campo->setText(RegrasEntrada::descricaoCodigoRapido(e.conexao(), d.quickCode, d.quickId));
    } catch (const SilentAbort&) {
    } catch (const AppError& falha) {
        erro(falha.message());
    } catch (const std::exception& falha) {
        erro(QString::fromUtf8(falha.what()));
    }
}

void EntradaIdentificacao::ExecutarComando(const QString& codigo)
{
    EstacaoClassificacao& e = m_form.estacao();
    try {
        // The state of the screen is gathered once and the decision is taken on it alone. The
        // result carries an action and a follow-up step, carried out in that order, so the step
        // meets the screen as the action left it.
        ReaderCommand::Screen tela;
        tela.checkBoxManualEnabled = m_form.CheckBoxManual->isEnabled();
        tela.checkBoxEtiquetaEnabled = m_form.CheckBoxEtiqueta->isEnabled();
        tela.gravaEnabled = m_form.B_Grava->isEnabled();
        tela.especieListCanFocus = especiePodeFocar();
        tela.especieListShowing = m_form.DBLookupComboBox1->isVisible();
        tela.automaticMode = automatico();
        tela.agePanelVisible = m_form.pnlIdade->isVisible();
        tela.utilizaEndClassFinal = e.Q_Parametros.utilizaEnderecoClassFinal();
        tela.crachaCanFocus = podeFocar(m_form.EditCracha);
        const ReaderCommand c = ReaderCommand::decide(codigo, tela);

        switch (c.action) {
        case ReaderCommand::Action::None:
            break;
        case ReaderCommand::Action::Configurar:
            B_PortaClick();
            break;
        case ReaderCommand::Action::UltimaEtiqueta:
            // click does nothing on a disabled button, so these three need no test of their own.
            m_form.b_UltimaEtiqueta->click();
            break;
        case ReaderCommand::Action::EtiquetaBranco:
            m_form.b_EtiquetaBranco->click();
            break;
        case ReaderCommand::Action::SegundaVia:
            m_form.b_SegundaVia->click();
            break;
        case ReaderCommand::Action::AlternarManual:
            m_form.CheckBoxManual->setChecked(!m_form.CheckBoxManual->isChecked());
            break;
        case ReaderCommand::Action::AlternarAutomatico:
            m_form.CheckBoxEtiqueta->setChecked(!m_form.CheckBoxEtiqueta->isChecked());
            break;
        case ReaderCommand::Action::GravarImprimir:
            m_form.B_GravaClick();
            break;
        case ReaderCommand::Action::ListaEspecie:
            m_listas.executarAcaoLista(Lista::Especie);
            break;
        case ReaderCommand::Action::ListaDestino:
            m_listas.executarAcaoLista(Lista::Destino);
            break;
        case ReaderCommand::Action::ListaTipificacao:
            m_listas.executarAcaoLista(Lista::Tipificacao);
            break;
        case ReaderCommand::Action::ListaQualidade:
            m_listas.executarAcaoLista(Lista::Qualidade);
            break;
        case ReaderCommand::Action::ListaIdade:
            m_listas.executarAcaoLista(Lista::Idade);
            break;
        case ReaderCommand::Action::ListaEndereco:
            m_listas.executarAcaoLista(Lista::Endereco);
            break;
        }

        const bool painel = m_form.pnlOcorrenciasQualidades->isVisible();
        // The mode comes from the connected function when there is one, otherwise from the
        // station's flag. It is compared before switching, so asking for the mode already in force
        // changes nothing.
        const bool exclusao =
            modoExclusaoOcorrenciaAtivo ? modoExclusaoOcorrenciaAtivo() : e.ModoExclusaoOcorrenciaAtivo;
        switch (c.step) {
        case ReaderCommand::Step::AtivarExclusaoOcorrencia:
            if (painel && !exclusao && ativaDesativaModoExclusaoOcorrencia)
                ativaDesativaModoExclusaoOcorrencia(true);
            break;
        case ReaderCommand::Step::DesativarExclusaoOcorrencia:
            if (painel && exclusao && ativaDesativaModoExclusaoOcorrencia)
                ativaDesativaModoExclusaoOcorrencia(false);
            break;
        case ReaderCommand::Step::SelecionarBanda:
            if (podeFocar(m_form.cmbBandaOcorrencia)) {
                m_form.cmbBandaOcorrencia->setFocus();
                // A text that is not in the list gives index -1, which leaves the combo without a
                // selection.
                m_form.cmbBandaOcorrencia->setCurrentIndex(m_form.cmbBandaOcorrencia->findText(c.text));
                e.banda = m_form.cmbBandaOcorrencia->currentText();
            }
            break;
        case ReaderCommand::Step::SelecionarOcorrencia:
            if (podeFocar(m_form.cmbOcorrencia)) {
                m_form.cmbOcorrencia->setFocus();
                ListaDados& ocorrencias = e.listas.Q_Ocorrencia;
                // localizar moves the list to the row found, and the combo is set to that same row
                // before the occurrence is added. An empty code gets the notice without a search.
                if (!c.text.isEmpty() && ocorrencias.localizar(QStringLiteral("CODIGO"), c.text)) {
                    m_form.cmbOcorrencia->setCurrentIndex(ocorrencias.linhaAtual());
                    if (adicionarOcorrencia)
                        adicionarOcorrencia();
                } else {
                    m_form.aviso(mensagemOcorrenciaNaoLocalizada(), 10);
                }
            }
            break;
        case ReaderCommand::Step::FocarCracha:
            m_form.EditCracha->setFocus();
            break;
        case ReaderCommand::Step::ValueSearch:
            // The focused control is read only now, as the search depends on where the operator
            // stands.
            m_listas.buscarValor(c.text, controleAtivo());
            break;
        }
    } catch (const SilentAbort&) {
    } catch (const AppError& falha) {
        erro(falha.message());
    } catch (const std::exception& falha) {
        erro(QString::fromUtf8(falha.what()));
    }
    // Reached after a failure too, because the exceptions above are caught. Leftover characters
    // would otherwise become the start of the next code.
    m_coletor.clear();
    e.vCodigoBarraUSB.clear();
}

// --- Slaughter date, timers -------------------------------------------------------------------

void EntradaIdentificacao::alterarDataAbate()
{
    EstacaoClassificacao& e = m_form.estacao();
    QString texto;
    {
        // The block destroys the input box before the date is applied. Cancelling returns from
        // here and leaves the slaughter date as it was.
        QInputDialog caixa(&m_form);
        caixa.setObjectName(QStringLiteral("InputBoxDataAbate"));
        caixa.setWindowTitle(QStringLiteral("Alteração Data Abate"));
        caixa.setLabelText(QStringLiteral("Data Abate:"));
        caixa.setInputMode(QInputDialog::TextInput);
        if (caixa.exec() != QDialog::Accepted)
            return;
        texto = caixa.textValue();
    }
    try {
        const RegrasEntrada::DataDigitada data = RegrasEntrada::lerDataDigitada(texto, QDate::currentDate());
        switch (data.tipo) {
        case RegrasEntrada::DataDigitada::Tipo::Nenhuma:
            break;
        case RegrasEntrada::DataDigitada::Tipo::Valida:
            e.setDataAbate(data.data);
            break;
        case RegrasEntrada::DataDigitada::Tipo::Invalida:
            // Text that is not a date falls back to the server's day and not to this workstation's
            // clock; an entry read as Nenhuma changes nothing.
            e.setDataAbate(DataHoraServidor(e.conexao()).date());
            break;
        }
    } catch (const AppError& falha) {
        erro(falha.message());
    }
}

void EntradaIdentificacao::TimerLeitorUSBTimer()
{
    const EstacaoClassificacao& e = m_form.estacao();
    if (m_form.CheckBoxManual->isChecked() || e.parametroPeriferico.leitorSerial())
        return;
    // The typed characters are cleared only where no gender confirmation is asked; with
    // confirmation the badge stays in the field.
    if (e.Q_Parametros.confirmarGeneroClasFinal() == 0)
        m_form.EditCracha->clear();
    // teclaCracha starts the timer only when it is stopped, so stopping it lets the next key begin
    // a new interval.
    m_form.TimerLeitorUSB->stop();
}

void EntradaIdentificacao::TimerFocoAutomaticoTimer()
{
    // Any modal window (messages, the supervisor login, the label dialogs, the set-up) keeps its place.
    if (!m_form.isVisible() || QApplication::activeModalWidget() || (F_Mensagem7 && F_Mensagem7->isVisible()))
        return;
    // Restores a minimised form as well, so after a tick with no message or modal window open the
    // station is back in front.
    TrazerJanelaFrente(&m_form);
}

void EntradaIdentificacao::erro(const QString& texto)
{
    // Blocks until it is closed. Raised while a packet is being handled, it keeps m_processando
    // set, so further packets do not act beneath it.
    QMessageBox::critical(&m_form, QStringLiteral("Erro"), texto);
}
