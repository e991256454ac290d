/*
 * Builds the final classification screen and connects its parts: the station's data, the save,
 * label printing, occurrences, addressing, traceability and the reader's input. The constructor
 * creates them in dependency order and joins them with callbacks, so most handlers here only pass
 * a call on and turn an AppError into a message. showEvent queues FormShow, which runs the
 * start-up, and done or the destructor runs FormClose; m_fechado keeps the two in step, so the
 * same form can be closed and shown again. A badge goes from the key handler to
 * LocalizaRegistroAbate and, in automatic mode, straight on to the save.
 */
#include "station/screen/TF_ClassificacaoFinal.h"

#include "data/Global_Library.h"
#include "forms/SoundFiles.h"
#include "forms/SoundPlayer.h"
#include "forms/TF_Mensagem7.h"
#include "forms/TituloInteiro.h"
#include "labels/AcoesEtiquetasEstacao.h"
#include "labels/ImpressaoEtiquetasEstacao.h"
#include "labels/ProgressoEtiquetasTela.h"
#include "platform/Log.h"
#include "platform/SerialReaderPort.h"
#include "station/input/ReaderPortConfigurator.h"
#include "station/screen/EnderecamentoEstacao.h"
#include "station/screen/EntradaIdentificacao.h"
#include "station/screen/InicioEstacao.h"
#include "station/screen/ListasTela.h"
#include "station/screen/PainelOcorrencias.h"
#include "station/screen/RastreabilidadeEstacao.h"
#include "station/screen/TelaGravacaoClassificacao.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kInativo(0xF0, 0xF0, 0xF0); // the inactive-caption background of the badge field

void fonte(QWidget* widget, int pontos, bool negrito = true)
{
    QFont f = widget->font();
    f.setPointSize(pontos);
    f.setBold(negrito);
    widget->setFont(f);
}

void cor(QWidget* widget, QPalette::ColorRole papel, const QColor& c)
{
    QPalette p = widget->palette();
    p.setColor(papel, c);
    widget->setPalette(p);
}

} // namespace

TF_ClassificacaoFinal::TF_ClassificacaoFinal(QWidget* parent)
    : TCF_Single_Form7(parent),
      m_estacao(std::make_unique<EstacaoClassificacao>(Global_Library->DBXConnection, *this)),
      m_comPortLeitor(std::make_unique<SerialReaderPort>())
{
    setObjectName(QStringLiteral("F_ClassificacaoFinal"));
    setWindowTitle(QStringLiteral("Classificação Final"));
    // Minimise and close only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    Localizar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    LimparFiltro->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
    Sair1->setText(QStringLiteral("Sair"));
    new TituloInteiro(this); // the station's dialogs show their whole title

    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(2800);
    connect(m_timer2, &QTimer::timeout, this, [this] { TF_Mensagem7::Timer2Tick(m_timer2); });
    TimerLeitorUSB = new QTimer(this);
    TimerLeitorUSB->setObjectName(QStringLiteral("TimerLeitorUSB"));
    TimerLeitorUSB->setInterval(680);
    TimerFocoAutomatico = new QTimer(this);
    TimerFocoAutomatico->setObjectName(QStringLiteral("TimerFocoAutomatico"));
    TimerFocoAutomatico->setInterval(1000);

    setupUi(clientArea());
    // The tool buttons join the inherited tool strip, after its exit button.
    for (QWidget* controle : {static_cast<QWidget*>(B_Grava), static_cast<QWidget*>(B_Porta),
                              static_cast<QWidget*>(ComLed1), static_cast<QWidget*>(b_UltimaEtiqueta),
                              static_cast<QWidget*>(b_EtiquetaBranco), static_cast<QWidget*>(b_SegundaVia),
                              static_cast<QWidget*>(bEstorno), static_cast<QWidget*>(B_CarregarGRF)}) {
        // A widget in a QToolBar is shown and hidden through the action that addWidget returns, so
        // the one for bEstorno is kept for ConfigurarPaineis.
        QAction* acao = ToolBar1->addWidget(controle);
        if (controle == bEstorno)
            m_acaoEstorno = acao;
    }
    // The tool bar has become the parent of the buttons by now. Deleting the panel before the loop
    // would destroy those still inside it.
    delete pnlFerramentas;
    pnlFerramentas = nullptr;
    ligarControles();
    // The order matters from here on: the save takes a reference to its screen adapter, and the
    // label hooks need both the save and the printing object.
    m_telaGravacao = std::make_unique<TelaGravacaoClassificacao>(*this);
    m_gravacao = std::make_unique<GravacaoClassificacao>(*m_estacao, *this, *m_telaGravacao);
    m_progressoEtiquetas = std::make_unique<ProgressoEtiquetasTela>(lblEtiquetas, Gauge1);
    m_etiquetas = std::make_unique<ImpressaoEtiquetasEstacao>(m_estacao->conexao());
    m_etiquetas->progresso = m_progressoEtiquetas.get();
    m_etiquetas->mostrarMensagem = [this](const QString& texto, int tamanho) {
        m_telaGravacao->alerta(texto, tamanho);
    };
    m_gravacao->imprimeEtiquetas = [this](const QString& banda, const QString& cracha) {
        m_etiquetas->imprimirAposGravacao(m_estacao->Q_Parametros, banda, cracha);
    };
    m_gravacao->resumoEtiquetas = [this] { return m_etiquetas->tomarResumoGravacao(); };
    // The printing buttons (also reached by Alt+Ú, Alt+B, Alt+V and the reader's codes).
    auto* acoes = new AcoesEtiquetasEstacao(this, *m_estacao, *m_etiquetas);
    acoes->setObjectName(QStringLiteral("AcoesEtiquetas"));
    acoes->porta1 = [this] { return cmbPorta1->currentText(); };
    acoes->porta2 = [this] { return cmbPorta2->currentText(); };
    acoes->ConfigurarImpressaoEtiquetas = [this] { ConfigurarImpressaoEtiquetas(); };
    acoes->mostrarMensagem = [this](const QString& texto, int tamanho) {
        m_telaGravacao->alerta(texto, tamanho);
    };
    b_UltimaEtiqueta->setToolTip(QStringLiteral("Imprime a ultima etiqueta"));
    b_EtiquetaBranco->setToolTip(QStringLiteral("Etiqueta em Branco"));
    b_SegundaVia->setToolTip(QStringLiteral("Segunda Via"));
    connect(b_UltimaEtiqueta, &QToolButton::clicked, acoes, &AcoesEtiquetasEstacao::UltimaEtiqueta);
    connect(b_EtiquetaBranco, &QToolButton::clicked, acoes, &AcoesEtiquetasEstacao::EtiquetaBranco);
    connect(b_SegundaVia, &QToolButton::clicked, acoes, &AcoesEtiquetasEstacao::SegundaVia);
    connect(B_CarregarGRF, &QToolButton::clicked, acoes, &AcoesEtiquetasEstacao::CarregarGRF);
    // The panel keeps a reference to the save's own pending occurrences, so what the operator adds
    // here is what the next save works with, and the save must exist first.
    m_ocorrencias = new PainelOcorrencias(*this, m_gravacao->ocorrencias);
    m_inicio = std::make_unique<InicioEstacao>(*this);
    m_enderecamentoEstacao = std::make_unique<EnderecamentoEstacao>(*this);
    // Its constructor installs the automatic grading hook through gravacao(), so it cannot be
    // created before m_gravacao.
    m_rastreabilidade = std::make_unique<RastreabilidadeEstacao>(*this);

    // Creation: workstation, company, peripheral parameters, DIF.
    m_estacao->criar();
    lblEstacaoTrabalhoDIF->setToolTip(QStringLiteral("Estação de Trabalho: ") + m_estacao->estacaoTrabalho);
    if (m_estacao->FVerificaTerminalDIF) {
        lblEstacaoTrabalhoDIF->setText(QStringLiteral("Classificação DIF"));
        cor(lblEstacaoTrabalhoDIF, QPalette::WindowText, Qt::red);
    } else {
        lblEstacaoTrabalhoDIF->setText(QStringLiteral("Classificação Final"));
        cor(lblEstacaoTrabalhoDIF, QPalette::WindowText, kNavy);
    }
    ajustarTamanho();
    // Created late in the constructor, which is why setComPortLeitor and FormClose test the
    // pointer before using it.
    m_entrada = new EntradaIdentificacao(*this);
    // The reader's occurrence commands act on the occurrence panel.
    m_entrada->adicionarOcorrencia = [this] { adicionarOcorrencia(); };
    m_entrada->ativaDesativaModoExclusaoOcorrencia = [this](bool ativo) {
        ativaDesativaModoExclusaoOcorrencia(ativo);
    };
    // The input asks the pending occurrences for the mode each time, so it keeps no copy that
    // could differ from them.
    m_entrada->modoExclusaoOcorrenciaAtivo = [this] { return m_gravacao->ocorrencias.modoExclusao(); };
}

TF_ClassificacaoFinal::~TF_ClassificacaoFinal()
{
    // Runs in the destructor's body, while the members that FormClose uses are still alive. A form
    // already closed through done skips it.
    if (!m_fechado)
        FormClose();
}

void TF_ClassificacaoFinal::ligarControles()
{
    connect(B_Grava, &QToolButton::clicked, this, &TF_ClassificacaoFinal::B_GravaClick);
    // activated is emitted only for the operator's own choice, not when code changes the index, so
    // showing a stored port does not save it again.
    connect(cmbPorta1, &QComboBox::activated, this,
            [this] { portaEscolhida(cmbPorta1, QStringLiteral("PORTA_IMPRESSORA_1")); });
    connect(cmbPorta2, &QComboBox::activated, this,
            [this] { portaEscolhida(cmbPorta2, QStringLiteral("PORTA_IMPRESSORA_2")); });
    // textEdited is not emitted by setText, so the correction does not call itself. setText also
    // sends the cursor to the end: after typing "a" into "1234" to get "12a34", the cursor would
    // jump from 3 to 5 without being put back.
    connect(EditCracha, &QLineEdit::textEdited, this, [this](const QString& texto) {
        const QString maiusculo = texto.toUpper();
        if (maiusculo != texto) {
            const int cursor = EditCracha->cursorPosition();
            EditCracha->setText(maiusculo);
            EditCracha->setCursorPosition(cursor);
        }
    });
    for (QTableView* g : {grdClassificados, grdAClassificar, grdCarcacasClassificadas, grdOcorrencias})
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // Lists and their controls
    m_listas = new ListasTela(*this);
    // When the stored parameters change, the port boxes are refreshed from them.
    connect(&m_estacao->cdsParametroBalanca, &ParametroBalancaEstacao::mudou, this,
            &TF_ClassificacaoFinal::mostrarPortas);
}

void TF_ClassificacaoFinal::mostrarPortas()
{
    ParametroBalancaEstacao& p = m_estacao->cdsParametroBalanca;
    const auto mostrar = [&p](QComboBox* combo, const QString& coluna) {
        const QSignalBlocker bloqueio(combo);
        const QVariant v = p.valor(coluna);
        // A null value clears the box, and so does a port that the box does not list, because
        // findText then returns -1.
        combo->setCurrentIndex(v.isNull() ? -1 : combo->findText(v.toString()));
    };
    mostrar(cmbPorta1, QStringLiteral("PORTA_IMPRESSORA_1"));
    mostrar(cmbPorta2, QStringLiteral("PORTA_IMPRESSORA_2"));
}

void TF_ClassificacaoFinal::portaEscolhida(QComboBox* combo, const QString& coluna)
{
    try {
        // Without a parameter row the choice is not stored, but printing is still configured with
        // it, since ConfigurarImpressaoEtiquetas reads the boxes and not the row. An empty choice
        // is stored as null.
        if (m_estacao->cdsParametroBalanca.temLinha()) {
            const QString porta = combo->currentText();
            m_estacao->cdsParametroBalanca.gravar({{coluna, porta.isEmpty() ? QVariant() : QVariant(porta)}});
        }
        ConfigurarImpressaoEtiquetas();
    } catch (const AppError& error) {
        mostrarErro(error.message());
    }
}

// Lends the timer that lives inside the station's progress object; the caller must not delete it.
QTimer* TF_ClassificacaoFinal::TimerClassificados() const
{
    return &m_estacao->progresso.TimerClassificados;
}

void TF_ClassificacaoFinal::setComPortLeitor(std::unique_ptr<ReaderPort> port)
{
    m_comPortLeitor = std::move(port);
    // The assignment above destroyed the previous port, so the input has to attach itself to the
    // new one.
    if (m_entrada)
        m_entrada->ligarPorta();
}

// Adds up the fixed window size from the parts that are on. It must be called again after a change
// to the age panel, the right panel or the flags it reads.
void TF_ClassificacaoFinal::ajustarTamanho()
{
    int altura = m_enderecamento ? kAlturaComEnderecamento : kAlturaSemEnderecamento;
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // window is not yet on screen, and the size would come out too small.
    if (!pnlIdade->isHidden())
        altura += kAlturaIdade;
    if (m_paisComListas)
        altura += kAlturaClassificados;
    const int largura = kLarguraEsquerda + (pnlDireito->isHidden() ? 0 : kLarguraDireita);
    setFixedSize(largura, altura);
}

// --- Start-up ---------------------------------------------------------------------------------

void TF_ClassificacaoFinal::showEvent(QShowEvent* event)
{
    TCF_Single_Form7::showEvent(event);
    // Only the first show after a close starts the station. Restoring a minimised window also
    // sends a show event, but finds m_fechado false and changes nothing.
    if (m_fechado) {
        m_fechado = false;
        m_inicioConcluido = false;
        m_inicioPendente = true;
        // After the window is on screen, so that the start-up's messages appear over it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The call is queued, so the form may be closed before it runs; FormClose clears
                // the flag and the start-up is then skipped.
                if (m_inicioPendente && isVisible())
                    FormShow();
            },
            Qt::QueuedConnection);
    }
}

void TF_ClassificacaoFinal::FormShow()
{
    m_inicioPendente = false;
    m_inicio->executar();
    // A traceability error is shown and the rest of the start-up goes on, so the station still
    // opens.
    try {
        m_rastreabilidade->iniciar();
    } catch (const AppError& error) {
        mostrarErro(error.message());
    }

    // The graphics list of the label printers is reopened by the graphics upload.
    m_playerOkArquivo = SoundFiles::ok();
    m_playerOkAtivo = QFileInfo::exists(m_playerOkArquivo);
    qCDebug(lcStation) << "sounds:" << m_playerOkArquivo << SoundFiles::erro();
    qCInfo(lcStation).noquote() << "station open on workstation" << m_estacao->estacaoTrabalho;
    SoundPlayer::current().open();

    // Set before the signal, so a slot that asks whether the start-up has finished already gets
    // yes.
    m_inicioConcluido = true;
    Q_EMIT inicioTerminado();
}

bool TF_ClassificacaoFinal::InformaGenero()
{
    // The label is refreshed before the answer, so each question about the gender also brings the
    // species caption up to date.
    lblEspecie->setText(m_estacao->rotuloEspecie());
    return m_estacao->InformaGenero();
}

void TF_ClassificacaoFinal::AtualizaListasClassificacao()
{
    pnlClassificados->setVisible(m_estacao->progresso.AtualizaListasClassificacao());
}

void TF_ClassificacaoFinal::ConfigurarPaineis()
{
    const ParametrosClassificacao& p = m_estacao->Q_Parametros;
    const bool classificados = p.modoClassificacaoFinal() == 0;
    const bool ocorrencias = p.utilizaApontamentoOcorrencia();
    pnlUltimosRegistrosClassificados->setVisible(classificados);
    pnlOcorrenciasQualidades->setVisible(ocorrencias);
    // The right side holds both panels and goes away only when neither is in use. With
    // classification mode 0 and no occurrences it still shows, with the classified records alone.
    pnlDireito->setVisible(classificados || ocorrencias);
    bEstorno->setVisible(classificados);
    m_acaoEstorno->setVisible(classificados);
    // ajustarTamanho reads whether the right side is hidden, so it has to follow the calls above.
    ajustarTamanho();
    if (ocorrencias)
        ConfigurarOcorrencias();
}

// Puts the badge field in one of four states: a warning when the terminal has no serial port, open
// for manual typing, read-only for a serial reader, or writable for input that arrives as
// keystrokes. Font, text colour and port button are reset first, because the previous state may
// have been the warning.
void TF_ClassificacaoFinal::ConfigurarModoEntrada()
{
    const TParametrizacaoPeriferico& p = m_estacao->parametroPeriferico;
    CheckBoxManual->setEnabled(true);
    fonte(EditCracha, 35);
    cor(EditCracha, QPalette::Text, Qt::black);
    B_Porta->setEnabled(false);
    const bool manual = CheckBoxManual->isChecked();
    if (p.TerminalSemPortaSerial == 1 && !manual) {
        const QString aviso = QStringLiteral("Terminal sem porta Serial. Permitido apenas Leitura Manual.");
        // 20 points where the field is wide enough for the whole warning, smaller where not.
        QFont f = EditCracha->font();
        f.setBold(false);
        // The 12 pixels are kept free at the sides: with 400 pixels of content the warning may
        // take 388. The loop stops at the first size that fits, and if none does the field stays
        // at 8 points.
        const int largura = EditCracha->contentsRect().width() - 12;
        for (int pontos = 20; pontos >= 8; --pontos) {
            f.setPointSize(pontos);
            if (QFontMetrics(f).horizontalAdvance(aviso) <= largura)
                break;
        }
        EditCracha->setFont(f);
        cor(EditCracha, QPalette::Text, Qt::red);
        cor(EditCracha, QPalette::Base, kInativo);
        EditCracha->setReadOnly(false);
        // The warning is ordinary text in the field, so FormKeyPress must keep Enter from looking
        // it up as a badge.
        EditCracha->setText(aviso);
        return;
    }
    if (manual) {
        EditCracha->setReadOnly(false);
        cor(EditCracha, QPalette::Base, Qt::white);
        EditCracha->clear();
    } else if (p.leitorSerial()) {
        EditCracha->clear();
        cor(EditCracha, QPalette::Base, kInativo);
        // The operator cannot type over a serial reading. This is also the one state that enables
        // the port button.
        EditCracha->setReadOnly(true);
        EditCracha->setFocus();
        B_Porta->setEnabled(true);
    } else {
        cor(EditCracha, QPalette::Base, kInativo);
        EditCracha->setReadOnly(false);
        EditCracha->clear();
        EditCracha->setFocus();
    }
}

void TF_ClassificacaoFinal::AbrirLeitor()
{
    m_entrada->AbrirLeitor();
}

void TF_ClassificacaoFinal::B_GravaClick()
{
    // The click comes from Qt's signal delivery, which exceptions must not cross, so a failed save
    // ends here as a message.
    try {
        m_gravacao->B_GravaClick();
    } catch (const AppError& error) {
        m_telaGravacao->alerta(error.message(), 12);
    }
}

void TF_ClassificacaoFinal::ConfigurarImpressaoEtiquetas()
{
    // The date and ports are read from the controls at the time of the call, so a later change to
    // them takes effect only when this runs again, as portaEscolhida does.
    m_etiquetas->ConfigurarImpressaoEtiquetas(m_estacao->Q_Parametros, cxDateEditDataAbate->date(),
                                              cmbPorta1->currentText(), cmbPorta2->currentText());
}

void TF_ClassificacaoFinal::ConfigurarOcorrencias()
{
    m_ocorrencias->configurar();
}

TelaGravacao& TF_ClassificacaoFinal::telaGravacao()
{
    return *m_telaGravacao;
}

void TF_ClassificacaoFinal::AbrirListaEnderecos()
{
    m_enderecamentoEstacao->AbrirListaEnderecos();
}

// --- Record lookup ----------------------------------------------------------------------------

void TF_ClassificacaoFinal::LocalizaRegistroAbate()
{
    // SilentAbort has its own handler ahead of the one for AppError: the grading has already told
    // the operator what failed, and a second message box would repeat it.
    try {
        QString texto = EditCracha->text();
        const EstacaoClassificacao::Localizacao resultado = m_estacao->LocalizaRegistroAbate(texto);
        // The station may change the text while looking it up. The field is rewritten only if it
        // differs, which otherwise leaves its cursor and selection alone.
        if (texto != EditCracha->text())
            EditCracha->setText(texto);
        if (resultado.encontrado) {
            m_enderecamentoEstacao->atualizarPainelCamara();
            // The automatic save (with "<F4> Impressão Automática" and the gender not confirmed
            // here) plugs in here.
            if (CheckBoxEtiqueta->isChecked() && m_estacao->Q_Parametros.confirmarGeneroClasFinal() == 0)
                B_GravaClick();
        }
    } catch (const SilentAbort&) {
        // The automatic grading told its failure and stopped the lookup.
    } catch (const AppError& error) {
        mostrarErro(error.message());
    }
    // Reached after success and after each of the handled failures, so the next badge can be
    // entered at once.
    EditCracha->setFocus();
}

void TF_ClassificacaoFinal::mostrarErro(const QString& texto)
{
    QMessageBox::critical(this, QStringLiteral("Erro"), texto);
}

// Offers each key to the input first, then treats Enter in the badge field as a lookup, and leaves
// the rest to the base form.
bool TF_ClassificacaoFinal::FormKeyPress(QKeyEvent* event)
{
    // Hot keys and the keyboard reader's codes come first.
    if (m_entrada->FormKeyPress(event, ActiveControl()))
        return true;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && ActiveControl() == EditCracha) {
        // Without a serial port the field holds a warning until manual entry is on.
        if (m_estacao->parametroPeriferico.TerminalSemPortaSerial == 0 || CheckBoxManual->isChecked())
            LocalizaRegistroAbate();
        // Enter counts as handled even when the lookup was refused, so the base form does not act
        // on it.
        return true;
    }
    return TCF_Single_Form7::FormKeyPress(event);
}

void TF_ClassificacaoFinal::keyPressEvent(QKeyEvent* event)
{
    // Escape never closes the station.
    if (event->key() == Qt::Key_Escape) {
        // QDialog rejects the dialog on Escape. Accepting the event here keeps it from that
        // handler and from the parent window.
        event->accept();
        return;
    }
    TCF_Single_Form7::keyPressEvent(event);
}

// --- Messages ---------------------------------------------------------------------------------

QString TF_ClassificacaoFinal::perguntarPorta(const QString& texto)
{
    return TF_Mensagem7::PerguntarPorta(this, texto);
}

void TF_ClassificacaoFinal::aviso(const QString& texto, int tamanhoFonte)
{
    TF_Mensagem7::Aviso(this, texto, tamanhoFonte);
}

void TF_ClassificacaoFinal::avisoFixo(const QString& texto, int tamanhoFonte)
{
    TF_Mensagem7::AvisoFixo(this, texto, tamanhoFonte);
}

void TF_ClassificacaoFinal::DefinirPorta(const QString& porta)
{
    m_estacao->porta = porta;
}

// --- Closing ----------------------------------------------------------------------------------

void TF_ClassificacaoFinal::done(int result)
{
    // QDialog's accept, reject and title bar close all end in done, so the cleanup is placed here.
    // It runs before the base call hides the window.
    if (!m_fechado)
        FormClose();
    TCF_Single_Form7::done(result);
}

// Stops what FormShow and the work after it started, but keeps the objects, so the next show can
// start them again.
void TF_ClassificacaoFinal::FormClose()
{
    // Set first, so that the destructor does not repeat the cleanup and the next showEvent knows
    // it has to start the station.
    m_fechado = true;
    m_inicioPendente = false;
    // A hidden station keeps no timers running.
    m_estacao->progresso.TimerClassificados.stop();
    TimerFocoAutomatico->stop();
    TimerLeitorUSB->stop();
    m_timer2->stop();
    m_etiquetas->liberar();
    // The port closes before the pending labels are dropped; in the other order a reading could
    // still arrive after they were cleared.
    ReaderPortConfigurator().fecharLeitor(*m_comPortLeitor);
    // Labels read for this station must not act once it is gone.
    if (m_entrada)
        m_entrada->descartarPendentes();
    // Ends the sender and the grading worker with the screen, rather than leaving them until the
    // form is destroyed.
    m_rastreabilidade->encerrar();
    SoundPlayer::current().close();
}

// --- Quality occurrences ----------------------------------------------------------------------

void TF_ClassificacaoFinal::adicionarOcorrencia()
{
    m_ocorrencias->adicionar();
}

void TF_ClassificacaoFinal::excluirOcorrencia()
{
    m_ocorrencias->excluir();
}

void TF_ClassificacaoFinal::ativaDesativaModoExclusaoOcorrencia(bool ativo)
{
    // The reader's command arrives here through the hook set in the constructor, so the panel
    // changes its mode and colours the same way as for a call from the screen.
    m_ocorrencias->ativaDesativaModoExclusao(ativo);
}
