/*
 * Builds and runs the window of a final classification station. The constructor creates the
 * widgets, binds them to the lists, record and parameters held by EstacaoClassificacao, and
 * connects the helpers for saving, labels and reader input, which call back into this window. Each
 * opening queues FormShow, which loads the settings, opens the reader and arranges the panels;
 * FormClose undoes this, and m_fechado keeps the two paired. A badge goes through
 * LocalizaRegistroAbate, which may save at once through B_GravaClick, and resetarTela puts the
 * screen back to its entry state.
 */
#include "station/TF_ClassificacaoFinal.h"

#include "data/Global_Library.h"
#include "forms/SoundFiles.h"
#include "forms/SoundPlayer.h"
#include "forms/TF_Mensagem7.h"
#include "labels/AcoesEtiquetasEstacao.h"
#include "labels/ImpressaoEtiquetasEstacao.h"
#include "labels/ProgressoEtiquetasTela.h"
#include "platform/SerialReaderPort.h"
#include "station/EstacaoClassificacao.h"
#include "station/ListaDadosModel.h"
#include "station/ReaderPortConfigurator.h"
#include "station/TF_ClassificacaoFinalEntrada.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kInativo(0xF0, 0xF0, 0xF0); // the inactive-caption background of the badge field
// The last, empty entry lets the operator clear a port; portaEscolhida stores it as null.
const QStringList kPortas{QStringLiteral("PRN"),  QStringLiteral("TSPRN"), QStringLiteral("LPT1"),
                          QStringLiteral("LPT2"), QStringLiteral("LPT3"),  QStringLiteral("COM1"),
                          QStringLiteral("COM2"), QStringLiteral("COM3"),  QString()};

// Changes size and weight on a copy of the widget's font, so the family stays as it was. Qt passes
// the font on to children that set none of their own, which is why labels inside the group boxes
// get theirs explicitly.
void fonte(QWidget* widget, int pontos, bool negrito = true)
{
    QFont f = widget->font();
    f.setPointSize(pontos);
    f.setBold(negrito);
    widget->setFont(f);
}

// Sets one role for the active, inactive and disabled states alike, so the colour stays the same
// when the window loses focus or the widget is disabled. The other roles keep their values.
void cor(QWidget* widget, QPalette::ColorRole papel, const QColor& c)
{
    QPalette p = widget->palette();
    p.setColor(papel, c);
    widget->setPalette(p);
}

QLabel* rotulo(const QString& texto, QWidget* pai, int pontos = 12, const QColor& c = kNavy)
{
    auto* label = new QLabel(texto, pai);
    fonte(label, pontos);
    cor(label, QPalette::WindowText, c);
    return label;
}

// The toolbar is only the parent here: the button gets its place when the caller passes it to
// addWidget(), whose action also controls whether it is shown.
QToolButton* botao(QToolBar* barra, const char* nome, const QString& texto)
{
    auto* b = new QToolButton(barra);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setFixedHeight(26);
    b->setMinimumWidth(70);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QTableView* grade(QWidget* pai, const char* nome)
{
    auto* g = new QTableView(pai);
    g->setObjectName(QLatin1String(nome));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without focus a click on a row leaves the keyboard with the field that had it, so badge
    // entry can go on. Rows can still be selected with the mouse.
    g->setFocusPolicy(Qt::NoFocus);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(24);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setAlternatingRowColors(true);
    fonte(g, 11, false);
    return g;
}
} // namespace

// The order of the body matters. The controls come first because the helpers take pointers to
// them, the signal connections come before m_estacao->criar() so that what it loads reaches the
// widgets, and the badge input comes last because it works on the finished window.
TF_ClassificacaoFinal::TF_ClassificacaoFinal(QWidget* parent)
    : TCF_Single_Form7(parent),
      m_estacao(std::make_unique<EstacaoClassificacao>(Global_Library->DBXConnection, *this)),
      m_comPortLeitor(std::make_unique<SerialReaderPort>())
{
    setObjectName(QStringLiteral("F_ClassificacaoFinal"));
    setWindowTitle(QStringLiteral("Classificação Final"));
    // Minimise and close only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    Localizar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    LimparFiltro->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
    Sair1->setText(QStringLiteral("Sair"));

    // These three timers only get their intervals here and none is started. FormShow starts
    // TimerFocoAutomatico when the parameters ask for it, and FormClose stops all three.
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

    criarControles();
    m_gravacao = std::make_unique<GravacaoClassificacao>(*m_estacao, *this, *this);
    // Takes lblEtiquetas and Gauge1, which exist only after criarControles().
    m_progressoEtiquetas = std::make_unique<ProgressoEtiquetasTela>(lblEtiquetas, Gauge1);
    m_etiquetas = std::make_unique<ImpressaoEtiquetasEstacao>(m_estacao->conexao());
    m_etiquetas->progresso = m_progressoEtiquetas.get();
    m_etiquetas->mostrarMensagem = [this](const QString& texto, int tamanho) { alerta(texto, tamanho); };
    // A save prints its labels through this hook. The parameters are looked up in the station at
    // each call, so those loaded by a later start-up are used without connecting again.
    m_gravacao->imprimeEtiquetas = [this](const QString& banda, const QString& cracha) {
        m_etiquetas->imprimirAposGravacao(m_estacao->Q_Parametros, banda, cracha);
    };
    // The printing buttons (also reached by Alt+Ú, Alt+B, Alt+V and the reader's codes).
    auto* acoes = new AcoesEtiquetasEstacao(this, *m_estacao, *m_etiquetas);
    acoes->setObjectName(QStringLiteral("AcoesEtiquetas"));
    // The ports are read from the combo boxes at the moment of printing, so a new choice applies
    // to the next label.
    acoes->porta1 = [this] { return cmbPorta1->currentText(); };
    acoes->porta2 = [this] { return cmbPorta2->currentText(); };
    acoes->ConfigurarImpressaoEtiquetas = [this] { ConfigurarImpressaoEtiquetas(); };
    acoes->mostrarMensagem = [this](const QString& texto, int tamanho) { alerta(texto, tamanho); };
    b_UltimaEtiqueta->setToolTip(QStringLiteral("Imprime a ultima etiqueta"));
    b_EtiquetaBranco->setToolTip(QStringLiteral("Etiqueta em Branco"));
    b_SegundaVia->setToolTip(QStringLiteral("Segunda Via"));
    connect(b_UltimaEtiqueta, &QToolButton::clicked, acoes, &AcoesEtiquetasEstacao::UltimaEtiqueta);
    connect(b_EtiquetaBranco, &QToolButton::clicked, acoes, &AcoesEtiquetasEstacao::EtiquetaBranco);
    connect(b_SegundaVia, &QToolButton::clicked, acoes, &AcoesEtiquetasEstacao::SegundaVia);
    connect(B_CarregarGRF, &QToolButton::clicked, acoes, &AcoesEtiquetasEstacao::CarregarGRF);
    // Needs both the grid made by criarControles() and the pending occurrences inside m_gravacao,
    // so it can't run earlier.
    ligarOcorrencias();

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
    // Gives the window a first size from the panels as built; FormShow sizes it again once the
    // parameters are known.
    ajustarTamanho();
    m_entrada = new EntradaIdentificacao(*this);
    // The reader's occurrence commands act on the occurrence panel.
    m_entrada->adicionarOcorrencia = [this] { adicionarOcorrencia(); };
    m_entrada->ativaDesativaModoExclusaoOcorrencia = [this](bool ativo) { ativaDesativaModoExclusaoOcorrencia(ativo); };
    m_entrada->modoExclusaoOcorrenciaAtivo = [this] { return m_gravacao->ocorrencias.modoExclusao(); };
}

TF_ClassificacaoFinal::~TF_ClassificacaoFinal()
{
    // For a window destroyed while still open. After done() the flag is already set, and the
    // timers, label printing and reader are not released a second time.
    if (!m_fechado)
        FormClose();
}

// Builds the left column from top to bottom, then the right panel, and binds lists and signals
// last, when the widgets they refer to exist. What is shown here is provisional: FormShow and
// ConfigurarPaineis decide from the parameters which panels stay.
void TF_ClassificacaoFinal::criarControles()
{
    // Toolbar
    B_Grava = botao(ToolBar1, "B_Grava", QStringLiteral("<F9> &Grava e Imprime"));
    ToolBar1->addWidget(B_Grava);
    B_Porta = botao(ToolBar1, "B_Porta", QStringLiteral("&Configurar"));
    B_Porta->setToolTip(QStringLiteral("Configurar Leitor Serial"));
    ToolBar1->addWidget(B_Porta);
    ComLed1 = new QLabel(ToolBar1);
    ComLed1->setObjectName(QStringLiteral("ComLed1"));
    ComLed1->setFixedSize(18, 18);
    ComLed1->setToolTip(QStringLiteral("Leitor Desativado"));
    ComLed1->setStyleSheet(QStringLiteral("border-radius: 9px; border: 1px solid #404040; background: #305030;"));
    ToolBar1->addWidget(ComLed1);
    b_UltimaEtiqueta = botao(ToolBar1, "b_UltimaEtiqueta", QStringLiteral("&Última Etiqueta"));
    ToolBar1->addWidget(b_UltimaEtiqueta);
    b_EtiquetaBranco = botao(ToolBar1, "b_EtiquetaBranco", QStringLiteral("Etiqueta em &Branco"));
    ToolBar1->addWidget(b_EtiquetaBranco);
    b_SegundaVia = botao(ToolBar1, "b_SegundaVia", QStringLiteral("Segunda &Via"));
    ToolBar1->addWidget(b_SegundaVia);
    bEstorno = botao(ToolBar1, "bEstorno", QStringLiteral("Estornar"));
    // The action is kept because a toolbar shows or hides an added widget through its action;
    // ConfigurarPaineis switches both.
    m_acaoEstorno = ToolBar1->addWidget(bEstorno);
    B_CarregarGRF = botao(ToolBar1, "B_CarregarGRF", QStringLiteral("Carregar GRF"));
    ToolBar1->addWidget(B_CarregarGRF);
    connect(B_Grava, &QToolButton::clicked, this, &TF_ClassificacaoFinal::B_GravaClick);

    auto* corpo = new QHBoxLayout(clientArea());
    corpo->setContentsMargins(6, 4, 6, 6);
    corpo->setSpacing(8);
    auto* esquerda = new QWidget(clientArea());
    esquerda->setObjectName(QStringLiteral("pnlEsquerdo"));
    esquerda->setFixedWidth(kLarguraEsquerda - 20);
    auto* col = new QVBoxLayout(esquerda);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    corpo->addWidget(esquerda);

    // Top strip
    auto* topo = new QWidget(esquerda);
    topo->setObjectName(QStringLiteral("pnlTopo"));
    topo->setFixedHeight(34);
    auto* linhaTopo = new QHBoxLayout(topo);
    linhaTopo->setContentsMargins(0, 0, 0, 0);
    linhaTopo->addWidget(rotulo(QStringLiteral("Data do Abate"), topo, 10));
    cxDateEditDataAbate = new QDateEdit(topo);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The operator cannot change the date here: it follows the station's dataAbateMudou signal,
    // connected at the end of this method.
    cxDateEditDataAbate->setReadOnly(true);
    cxDateEditDataAbate->setButtonSymbols(QAbstractSpinBox::NoButtons);
    cxDateEditDataAbate->setFocusPolicy(Qt::NoFocus);
    fonte(cxDateEditDataAbate, 11);
    linhaTopo->addWidget(cxDateEditDataAbate);
    CheckBoxEtiqueta = new QCheckBox(QStringLiteral("<F4> Impressão Automática"), topo);
    CheckBoxEtiqueta->setObjectName(QStringLiteral("CheckBoxEtiqueta"));
    // Starts checked, so a record found by its badge is saved at once unless the parameters ask
    // for the gender to be confirmed.
    CheckBoxEtiqueta->setChecked(true);
    fonte(CheckBoxEtiqueta, 10);
    // Its caption stays whole; the port lists give way.
    CheckBoxEtiqueta->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    linhaTopo->addWidget(CheckBoxEtiqueta);
    lblPortasImpressora = rotulo(QString(), topo, 10);
    lblPortasImpressora->setObjectName(QStringLiteral("lblPortasImpressora"));
    linhaTopo->addWidget(lblPortasImpressora);
    cmbPorta1 = new QComboBox(topo);
    cmbPorta1->setObjectName(QStringLiteral("cmbPorta1"));
    cmbPorta2 = new QComboBox(topo);
    cmbPorta2->setObjectName(QStringLiteral("cmbPorta2"));
    for (QComboBox* c : {cmbPorta1, cmbPorta2}) {
        c->addItems(kPortas);
        // Filling an empty combo box selects its first entry, which would show PRN as if it had
        // been chosen. With -1 it stays blank until mostrarPortas() finds a stored port.
        c->setCurrentIndex(-1);
        c->setMinimumWidth(64);
        c->setFocusPolicy(Qt::NoFocus);
        linhaTopo->addWidget(c);
    }
    // activated is sent only for a choice made by the user, so setting the index from the stored
    // parameters does not write them back.
    connect(cmbPorta1, &QComboBox::activated, this,
            [this] { portaEscolhida(cmbPorta1, QStringLiteral("PORTA_IMPRESSORA_1")); });
    connect(cmbPorta2, &QComboBox::activated, this,
            [this] { portaEscolhida(cmbPorta2, QStringLiteral("PORTA_IMPRESSORA_2")); });
    linhaTopo->addStretch(1);
    col->addWidget(topo);

    // Identification
    auto* ident = new QWidget(esquerda);
    ident->setObjectName(QStringLiteral("pnlIdentificacao"));
    auto* gradeIdent = new QGridLayout(ident);
    gradeIdent->setContentsMargins(0, 0, 0, 0);
    gradeIdent->setVerticalSpacing(0);
    lblCracha = rotulo(QStringLiteral("<F3> Crachá Identificador"), ident, 12);
    lblCracha->setObjectName(QStringLiteral("lblCracha"));
    gradeIdent->addWidget(lblCracha, 0, 0);
    // Which kind of station this is, where the operator looks.
    lblEstacaoTrabalhoDIF = rotulo(QString(), ident, 14);
    lblEstacaoTrabalhoDIF->setObjectName(QStringLiteral("lblEstacaoTrabalhoDIF"));
    gradeIdent->addWidget(lblEstacaoTrabalhoDIF, 0, 1, Qt::AlignCenter);
    CheckBoxManual = new QCheckBox(QStringLiteral("<F2> Manual"), ident);
    CheckBoxManual->setObjectName(QStringLiteral("CheckBoxManual"));
    fonte(CheckBoxManual, 11);
    gradeIdent->addWidget(CheckBoxManual, 0, 2, Qt::AlignRight);
    EditCracha = new QLineEdit(ident);
    EditCracha->setObjectName(QStringLiteral("EditCracha"));
    EditCracha->setFixedHeight(66);
    EditCracha->setAlignment(Qt::AlignCenter);
    fonte(EditCracha, 35);
    // Turns typed text into capitals. setText() moves the cursor to the end, so its place is
    // restored: an "a" typed after the second character of "1234" gives "12a34" with the cursor at
    // 3, setText() moves it to 5, and it goes back to 3. textEdited is not sent for setText(), so
    // the handler does not call itself.
    connect(EditCracha, &QLineEdit::textEdited, this, [this](const QString& texto) {
        const QString maiusculo = texto.toUpper();
        if (maiusculo != texto) {
            const int cursor = EditCracha->cursorPosition();
            EditCracha->setText(maiusculo);
            EditCracha->setCursorPosition(cursor);
        }
    });
    gradeIdent->addWidget(EditCracha, 1, 0, 1, 3);
    col->addWidget(ident);

    // Record
    auto* reg = new QWidget(esquerda);
    reg->setObjectName(QStringLiteral("pnlRegistro"));
    reg->setFixedHeight(66);
    auto* linhaReg = new QHBoxLayout(reg);
    linhaReg->setContentsMargins(0, 0, 0, 0);
    auto* lote = new QGroupBox(QStringLiteral("Lote"), reg);
    lote->setObjectName(QStringLiteral("GroupBoxLote"));
    fonte(lote, 10);
    auto* linhaLote = new QHBoxLayout(lote);
    linhaLote->setContentsMargins(8, 0, 8, 2);
    auto texto = [](QWidget* pai, const char* nome) {
        auto* l = new QLabel(pai);
        l->setObjectName(QLatin1String(nome));
        l->setMinimumWidth(70);
        fonte(l, 20);
        cor(l, QPalette::WindowText, kNavy);
        return l;
    };
    linhaLote->addWidget(rotulo(QStringLiteral("Sequência"), lote, 10, Qt::black));
    DBText1 = texto(lote, "DBText1");
    linhaLote->addWidget(DBText1);
    linhaLote->addWidget(rotulo(QStringLiteral("Número"), lote, 10, Qt::black));
    DBText2 = texto(lote, "DBText2");
    linhaLote->addWidget(DBText2);
    linhaReg->addWidget(lote, 3);
    auto* seq = new QGroupBox(QStringLiteral("Sequencial Abate"), reg);
    seq->setObjectName(QStringLiteral("GroupBoxSequencial"));
    fonte(seq, 10);
    auto* linhaSeq = new QHBoxLayout(seq);
    linhaSeq->setContentsMargins(8, 0, 8, 2);
    DBText3 = texto(seq, "DBText3");
    DBText3->setAlignment(Qt::AlignCenter);
    linhaSeq->addWidget(DBText3);
    linhaReg->addWidget(seq, 2);
    col->addWidget(reg);

    // Classification pairs: the display field with its lookup list on top, at the same place.
    auto par = [&](QWidget* pai, QGridLayout* grid, int linha, const QString& legenda, const char* nomeCampo,
                   const char* nomeLista, QLineEdit*& campo, QComboBox*& lista) {
        QLabel* l = rotulo(legenda, pai, 12);
        l->setObjectName(QStringLiteral("lbl") + QLatin1String(nomeCampo));
        grid->addWidget(l, linha, 0);
        campo = new QLineEdit(pai);
        campo->setObjectName(QLatin1String(nomeCampo));
        campo->setReadOnly(true);
        campo->setFixedHeight(36);
        fonte(campo, 15);
        cor(campo, QPalette::Text, kNavy);
        grid->addWidget(campo, linha, 1);
        // Created after the field, the list lies above it in the shared grid cell. It starts
        // hidden, so the read-only text shows until something calls show() on the list.
        lista = new QComboBox(pai);
        lista->setObjectName(QLatin1String(nomeLista));
        lista->setFixedHeight(36);
        fonte(lista, 15);
        lista->hide();
        grid->addWidget(lista, linha, 1);
        return l;
    };
    auto* classif = new QWidget(esquerda);
    classif->setObjectName(QStringLiteral("pnlClassificacao"));
    auto* gradeClassif = new QGridLayout(classif);
    gradeClassif->setContentsMargins(0, 0, 0, 0);
    gradeClassif->setVerticalSpacing(4);
    gradeClassif->setColumnMinimumWidth(0, 190);
    gradeClassif->setColumnStretch(1, 1);
    lblEspecie = par(classif, gradeClassif, 0, QStringLiteral("Gênero"), "DBEditEspecie", "DBLookupComboBox1",
                     DBEditEspecie, DBLookupComboBox1);
    par(classif, gradeClassif, 1, QStringLiteral("<F6> Destino"), "DBEditTipificacao", "DBLookupComboBox2",
        DBEditTipificacao, DBLookupComboBox2);
    par(classif, gradeClassif, 2, QStringLiteral("<F7> Tipificação"), "DBEdiTipificacaoCarcaca", "DBLookupComboBox4",
        DBEdiTipificacaoCarcaca, DBLookupComboBox4);
    par(classif, gradeClassif, 3, QStringLiteral("<F8> Qualidade"), "DBEditQualidade", "DBLookupComboBox3",
        DBEditQualidade, DBLookupComboBox3);
    col->addWidget(classif);

    pnlIdade = new QFrame(esquerda);
    pnlIdade->setObjectName(QStringLiteral("pnlIdade"));
    pnlIdade->setFixedHeight(kAlturaIdade - 4);
    auto* gradeIdade = new QGridLayout(pnlIdade);
    gradeIdade->setContentsMargins(0, 0, 0, 0);
    gradeIdade->setColumnMinimumWidth(0, 190);
    gradeIdade->setColumnStretch(1, 1);
    par(pnlIdade, gradeIdade, 0, QStringLiteral("<F10> Idade Faixa"), "edtIdade", "cmbIdade", edtIdade, cmbIdade);
    col->addWidget(pnlIdade);

    // Addressing
    pnlEnderecamento = new QFrame(esquerda);
    pnlEnderecamento->setObjectName(QStringLiteral("pnlEnderecamento"));
    auto* gradeEnd = new QGridLayout(pnlEnderecamento);
    gradeEnd->setContentsMargins(0, 0, 0, 0);
    gradeEnd->setColumnMinimumWidth(0, 190);
    gradeEnd->setColumnStretch(1, 1);
    lblEnderecamento = par(pnlEnderecamento, gradeEnd, 0, QStringLiteral("<F11> Endereçamento"),
                           "DBEditEnderecamento", "DBLookupComboBox5", DBEditEnderecamento, DBLookupComboBox5);
    // par() has just named this label after its field, "lblDBEditEnderecamento"; the shorter name
    // replaces that one.
    lblEnderecamento->setObjectName(QStringLiteral("lblEnderecamento"));
    GroupBox3 = new QGroupBox(QStringLiteral("Câmara:"), pnlEnderecamento);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    fonte(GroupBox3, 10);
    auto* linhaCamara = new QHBoxLayout(GroupBox3);
    linhaCamara->setContentsMargins(8, 0, 8, 2);
    auto figura = [&](const QString& legenda, const char* nome) {
        linhaCamara->addWidget(rotulo(legenda, GroupBox3, 10, Qt::black));
        auto* v = new QLabel(GroupBox3);
        v->setObjectName(QLatin1String(nome));
        v->setMinimumWidth(50);
        fonte(v, 13);
        cor(v, QPalette::WindowText, kNavy);
        linhaCamara->addWidget(v);
        return v;
    };
    lblCapacidade = figura(QStringLiteral("Capacidade"), "lblCapacidade");
    lblEnderecado = figura(QStringLiteral("Endereçado"), "lblEnderecado");
    lblRestante = figura(QStringLiteral("Restante"), "lblRestante");
    lblCamara = new QLabel(GroupBox3);
    lblCamara->setObjectName(QStringLiteral("lblCamara"));
    fonte(lblCamara, 10);
    linhaCamara->addWidget(lblCamara, 1);
    GroupBox3->setFixedHeight(46);
    gradeEnd->addWidget(GroupBox3, 1, 0, 1, 2);
    col->addWidget(pnlEnderecamento);

    // Progress
    auto* progresso = new QWidget(esquerda);
    progresso->setObjectName(QStringLiteral("pnlProgresso"));
    auto* linhaProgresso = new QHBoxLayout(progresso);
    linhaProgresso->setContentsMargins(0, 0, 0, 0);
    GPBUltimaSequencia = new QGroupBox(QStringLiteral("Última Sequência Classificada"), progresso);
    GPBUltimaSequencia->setObjectName(QStringLiteral("GPBUltimaSequencia"));
    GPBUltimaSequencia->setFixedHeight(66);
    fonte(GPBUltimaSequencia, 10);
    auto* linhaUltima = new QHBoxLayout(GPBUltimaSequencia);
    linhaUltima->setContentsMargins(8, 0, 8, 2);
    lblUltimaSequencia = new QLabel(GPBUltimaSequencia);
    lblUltimaSequencia->setObjectName(QStringLiteral("lblUltimaSequencia"));
    lblUltimaSequencia->setAlignment(Qt::AlignCenter);
    fonte(lblUltimaSequencia, 24);
    cor(lblUltimaSequencia, QPalette::WindowText, Qt::red);
    linhaUltima->addWidget(lblUltimaSequencia);
    linhaProgresso->addWidget(GPBUltimaSequencia, 1);
    auto* etiquetas = new QVBoxLayout;
    lblEtiquetas = rotulo(QStringLiteral("Gerando Etiquetas"), progresso, 10);
    lblEtiquetas->setObjectName(QStringLiteral("lblEtiquetas"));
    // The label and the bar start hidden and are handed to ProgressoEtiquetasTela by the
    // constructor.
    lblEtiquetas->hide();
    Gauge1 = new QProgressBar(progresso);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->hide();
    etiquetas->addWidget(lblEtiquetas);
    etiquetas->addWidget(Gauge1);
    linhaProgresso->addLayout(etiquetas, 1);
    col->addWidget(progresso);

    // Lists per lot (country 5860)
    pnlClassificados = new QFrame(esquerda);
    pnlClassificados->setObjectName(QStringLiteral("pnlClassificados"));
    pnlClassificados->setFixedHeight(kAlturaClassificados - 6);
    auto* linhaClassificados = new QHBoxLayout(pnlClassificados);
    linhaClassificados->setContentsMargins(0, 0, 0, 0);
    // Each tuple carries a caption, an object name and the address of the member that receives the
    // grid, so one loop builds both lists and fills both members. The two tuples must have the
    // same type for the braces to form a list the loop can walk.
    for (const auto& [titulo, nome, destino] :
         {std::tuple{QStringLiteral("Classificado"), "grdClassificados", &grdClassificados},
          std::tuple{QStringLiteral("A Classificar"), "grdAClassificar", &grdAClassificar}}) {
        auto* caixa = new QVBoxLayout;
        caixa->setSpacing(0);
        caixa->addWidget(rotulo(titulo, pnlClassificados, 10));
        *destino = grade(pnlClassificados, nome);
        caixa->addWidget(*destino);
        linhaClassificados->addLayout(caixa);
    }
    // Stays hidden until AtualizaListasClassificacao() reports that the lists are to be shown.
    pnlClassificados->hide();
    col->addWidget(pnlClassificados);
    col->addStretch(1);

    // Right panel
    pnlDireito = new QFrame(clientArea());
    pnlDireito->setObjectName(QStringLiteral("pnlDireito"));
    pnlDireito->setFixedWidth(kLarguraDireita - 14);
    auto* colDireita = new QVBoxLayout(pnlDireito);
    colDireita->setContentsMargins(0, 0, 0, 0);
    pnlUltimosRegistrosClassificados = new QFrame(pnlDireito);
    pnlUltimosRegistrosClassificados->setObjectName(QStringLiteral("pnlUltimosRegistrosClassificados"));
    auto* colUltimos = new QVBoxLayout(pnlUltimosRegistrosClassificados);
    colUltimos->setContentsMargins(0, 0, 0, 0);
    colUltimos->setSpacing(2);
    colUltimos->addWidget(rotulo(QStringLiteral("Carcaças Classificadas"), pnlUltimosRegistrosClassificados, 12));
    grdCarcacasClassificadas = grade(pnlUltimosRegistrosClassificados, "grdCarcacasClassificadas");
    colUltimos->addWidget(grdCarcacasClassificadas);
    colDireita->addWidget(pnlUltimosRegistrosClassificados, 1);

    pnlOcorrenciasQualidades = new QFrame(pnlDireito);
    pnlOcorrenciasQualidades->setObjectName(QStringLiteral("pnlOcorrenciasQualidades"));
    auto* colOcorrencias = new QGridLayout(pnlOcorrenciasQualidades);
    colOcorrencias->setContentsMargins(0, 0, 0, 0);
    colOcorrencias->addWidget(rotulo(QStringLiteral("Ocorrências Qualidade"), pnlOcorrenciasQualidades, 12), 0, 0, 1, 4);
    colOcorrencias->addWidget(rotulo(QStringLiteral("<F12>Banda"), pnlOcorrenciasQualidades, 10), 1, 0);
    colOcorrencias->addWidget(rotulo(QStringLiteral("<ALT+F12>Ocorrência"), pnlOcorrenciasQualidades, 10), 1, 1, 1, 3);
    cmbBandaOcorrencia = new QComboBox(pnlOcorrenciasQualidades);
    cmbBandaOcorrencia->setObjectName(QStringLiteral("cmbBandaOcorrencia"));
    cmbBandaOcorrencia->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")});
    colOcorrencias->addWidget(cmbBandaOcorrencia, 2, 0);
    cmbOcorrencia = new QComboBox(pnlOcorrenciasQualidades);
    cmbOcorrencia->setObjectName(QStringLiteral("cmbOcorrencia"));
    colOcorrencias->addWidget(cmbOcorrencia, 2, 1);
    btnAdicionarOcorrencia = new QToolButton(pnlOcorrenciasQualidades);
    btnAdicionarOcorrencia->setObjectName(QStringLiteral("btnAdicionarOcorrencia"));
    btnAdicionarOcorrencia->setText(QStringLiteral("+"));
    fonte(btnAdicionarOcorrencia, 14);
    cor(btnAdicionarOcorrencia, QPalette::ButtonText, kNavy);
    colOcorrencias->addWidget(btnAdicionarOcorrencia, 2, 2);
    btnExcluirOcorrencia = new QToolButton(pnlOcorrenciasQualidades);
    btnExcluirOcorrencia->setObjectName(QStringLiteral("btnExcluirOcorrencia"));
    btnExcluirOcorrencia->setText(QStringLiteral("-"));
    fonte(btnExcluirOcorrencia, 14);
    cor(btnExcluirOcorrencia, QPalette::ButtonText, Qt::red);
    colOcorrencias->addWidget(btnExcluirOcorrencia, 2, 3);
    grdOcorrencias = grade(pnlOcorrenciasQualidades, "grdOcorrencias");
    colOcorrencias->addWidget(grdOcorrencias, 3, 0, 1, 4);
    colOcorrencias->setColumnStretch(1, 1);
    colDireita->addWidget(pnlOcorrenciasQualidades, 1);
    corpo->addWidget(pnlDireito);

    // Lists and their controls
    EstacaoClassificacao& e = *m_estacao;
    ligarPar(e.listas.Q_Especie, DBEditEspecie, DBLookupComboBox1, QStringLiteral("ID_ESPECIE_GADO"),
             QStringLiteral("DESCRICAO"));
    ligarPar(e.listas.Q_Tipificacao, DBEditTipificacao, DBLookupComboBox2, QStringLiteral("ID_TIPIFICACAO_GADO"),
             QStringLiteral("DESCRICAO"));
    ligarPar(e.listas.Q_TipiicacaoCarcaca, DBEdiTipificacaoCarcaca, DBLookupComboBox4,
             QStringLiteral("ID_TIPIFICACAO_CARCACA"), QStringLiteral("DESCRICAO"));
    ligarPar(e.listas.Q_Qualidade, DBEditQualidade, DBLookupComboBox3, QStringLiteral("ID_QUALIDADE_CARCACA"),
             QStringLiteral("DESCRICAO"));
    ligarPar(e.listas.Q_Idade, edtIdade, cmbIdade, QStringLiteral("ID_IDADE"), QStringLiteral("DESCRICAO"));
    // This list has no read-only field beside it, so it is not bound by ligarPar(). The operator's
    // choice moves it through the handler in ligarOcorrencias().
    cmbOcorrencia->setModel(new ListaDadosModel(&e.listas.Q_Ocorrencia, {{QStringLiteral("CODIGO"), {}}},
                                                QStringLiteral("ID_OCORRENCIA_QUALIDADE"), cmbOcorrencia));

    grdCarcacasClassificadas->setModel(new ListaDadosModel(&e.progresso.Q_CarcacasClassificadas,
                                                           {{QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("Sequência")},
                                                            {QStringLiteral("BANDA"), QStringLiteral("Banda")},
                                                            {QStringLiteral("HORA_CLASSIFICACAO"),
                                                             QStringLiteral("Hora Classificação")},
                                                            {QStringLiteral("SIGLA"), QStringLiteral("Habilitação")}},
                                                           QStringLiteral("ID_REGISTRO_ABATE"), grdCarcacasClassificadas));
    // Must follow setModel(): the grid gets a new selection model with each model, and
    // ligarGrade() connects to the one present at the call.
    ligarGrade(e.progresso.Q_CarcacasClassificadas, grdCarcacasClassificadas);
    grdClassificados->setModel(new ListaDadosModel(&e.progresso.Q_Classificados,
                                                   {{QStringLiteral("LOTE"), QStringLiteral("Lote")},
                                                    {QStringLiteral("GENERO"), QStringLiteral("Genero")},
                                                    {QStringLiteral("QTDE"), QStringLiteral("Qtde.")}},
                                                   {}, grdClassificados));
    grdAClassificar->setModel(new ListaDadosModel(&e.progresso.Q_AClassificar,
                                                  {{QStringLiteral("LOTE"), QStringLiteral("Lote")},
                                                   {QStringLiteral("QTDE"), QStringLiteral("Qtde.")}},
                                                  {}, grdAClassificar));
    ligarGrade(e.progresso.Q_Classificados, grdClassificados);
    ligarGrade(e.progresso.Q_AClassificar, grdAClassificar);
    // The last number is worked out again each time its list is reopened; a null value blanks the
    // label instead of leaving the old number.
    connect(&e.progresso.Q_UltimaClassificacao, &ListaDados::reaberta, this, [this] {
        const QVariant ultima = m_estacao->progresso.ultimaSequenciaClassificada();
        lblUltimaSequencia->setText(ultima.isNull() ? QString() : ultima.toString());
    });
    // This connection and the two below are made before the constructor calls m_estacao->criar(),
    // so changes signalled while the station loads already reach the screen.
    connect(&e.registro, &RegistroAbate::mudou, this, &TF_ClassificacaoFinal::mostrarRegistro);
    connect(&e.cdsParametroBalanca, &ParametroBalancaEstacao::mudou, this, &TF_ClassificacaoFinal::mostrarPortas);
    connect(&e, &EstacaoClassificacao::dataAbateMudou, this,
            [this] { cxDateEditDataAbate->setDate(m_estacao->dataAbate()); });
}

// Binds a list to its read-only field and combo box, with the list's current row as the one source
// of truth. A row change updates both widgets, and a choice in the combo box only asks the list to
// move, which comes back as a row change. The column chave identifies a row for the model and
// texto is the column shown.
void TF_ClassificacaoFinal::ligarPar(ListaDados& lista, QLineEdit* campo, QComboBox* combo, const QString& chave,
                                     const QString& texto)
{
    combo->setModel(new ListaDadosModel(&lista, {{texto, {}}}, chave, combo));
    connect(&lista, &ListaDados::linhaMudou, this, [&lista, campo, combo, texto] {
        // Blocks the combo box's own signals while its index follows the list, so no listener
        // takes the update for a change of its own.
        const QSignalBlocker bloqueio(combo);
        combo->setCurrentIndex(lista.linhaAtual());
        const QVariant valor = lista.valor(texto);
        campo->setText(valor.isNull() ? QString() : valor.toString());
        // Shows the beginning of a text too long for the field; after setText() the cursor stands
        // at the end.
        campo->setCursorPosition(0);
    });
    // The operator's choice moves the list (and, for the species, the age list with it).
    connect(combo, &QComboBox::activated, this, [this, &lista](int linha) {
        // Qt does not support exceptions that leave a slot, so an AppError from the move is shown
        // to the operator here.
        try {
            lista.irPara(linha);
        } catch (const AppError& error) {
            mostrarErro(error.message());
        }
    });
}

// Keeps a grid and its list on the same row in both directions. Each connection has the receiving
// object as its context, so it ends when either the grid or the list is destroyed.
void TF_ClassificacaoFinal::ligarGrade(ListaDados& lista, QTableView* grade)
{
    connect(&lista, &ListaDados::linhaMudou, grade, [&lista, grade] {
        // A list without a current row leaves the grid's selection as it is.
        if (lista.linhaAtual() < 0)
            return;
        // The view reports the row back; the list is already there.
        const QModelIndex indice = grade->model()->index(lista.linhaAtual(), 0);
        grade->setCurrentIndex(indice);
        grade->scrollTo(indice);
    });
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, &lista,
            [&lista](const QModelIndex& atual) {
                // The comparison ends the round trip. When the operator picks row 4 while the list
                // is at 2, the list moves and the grid is set to 4, where it already is. When the
                // list itself moves to 7, the grid reports 7 back, the rows are equal and nothing
                // more happens.
                if (atual.isValid() && atual.row() != lista.linhaAtual())
                    lista.irPara(atual.row());
            });
}

void TF_ClassificacaoFinal::mostrarRegistro()
{
    const RegistroAbate& r = m_estacao->registro;
    // A null column blanks its label, so values of the previous record do not stay on screen.
    const auto mostrar = [&r](QLabel* label, const char* coluna) {
        const QVariant v = r.valor(QLatin1String(coluna));
        label->setText(v.isNull() ? QString() : v.toString());
    };
    mostrar(DBText1, "SEQUENCIA");
    mostrar(DBText2, "NUMERO_LOTE");
    mostrar(DBText3, "SEQUENCIA_ABATE");
}

void TF_ClassificacaoFinal::mostrarPortas()
{
    ParametroBalancaEstacao& p = m_estacao->cdsParametroBalanca;
    const auto mostrar = [&p](QComboBox* combo, const QString& coluna) {
        const QSignalBlocker bloqueio(combo);
        const QVariant v = p.valor(coluna);
        // A null port, or one that is not among kPortas, leaves the combo box without a selection:
        // findText() gives -1 in the second case.
        combo->setCurrentIndex(v.isNull() ? -1 : combo->findText(v.toString()));
    };
    mostrar(cmbPorta1, QStringLiteral("PORTA_IMPRESSORA_1"));
    mostrar(cmbPorta2, QStringLiteral("PORTA_IMPRESSORA_2"));
}

// Stores the chosen port in the given parameter column and then sets up label printing with the
// new choice. An AppError in either step is shown, and one while storing skips the printing setup.
void TF_ClassificacaoFinal::portaEscolhida(QComboBox* combo, const QString& coluna)
{
    try {
        // Without a parameter row there is nothing to store into, but the choice still applies to
        // label printing on this screen.
        if (m_estacao->cdsParametroBalanca.temLinha()) {
            const QString porta = combo->currentText();
            // The empty entry becomes null instead of an empty text: choosing "LPT2" stores
            // "LPT2", choosing the blank entry stores null.
            m_estacao->cdsParametroBalanca.gravar({{coluna, porta.isEmpty() ? QVariant() : QVariant(porta)}});
        }
        ConfigurarImpressaoEtiquetas();
    } catch (const AppError& error) {
        mostrarErro(error.message());
    }
}

// The timer is a member of the station's progress object, so the caller must neither delete it nor
// keep the pointer longer than this window.
QTimer* TF_ClassificacaoFinal::TimerClassificados() const
{
    return &m_estacao->progresso.TimerClassificados;
}

// Replaces the reader port and takes ownership of the new one. The old port is destroyed by the
// assignment, so pointers to it end here.
void TF_ClassificacaoFinal::setComPortLeitor(std::unique_ptr<ReaderPort> port)
{
    m_comPortLeitor = std::move(port);
    // Signal connections to the old port died with it, so the input connects to the new one.
    // During construction m_entrada may not exist yet, and the port is then only stored.
    if (m_entrada)
        m_entrada->ligarPorta();
}

// Fixes the window's size from the parts in use. Call it after each change to m_enderecamento,
// m_paisComListas or the visibility of pnlIdade or pnlDireito, because a fixed size does not
// follow its contents. With addressing, age and the lists per lot, the height is
// kAlturaComEnderecamento + kAlturaIdade + kAlturaClassificados.
void TF_ClassificacaoFinal::ajustarTamanho()
{
    int altura = m_enderecamento ? kAlturaComEnderecamento : kAlturaSemEnderecamento;
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false while
    // the window is not yet on screen, as during the constructor and the early steps of an
    // opening.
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
    // A show event also arrives when a minimised window is restored; m_fechado is false then and
    // the start-up does not run again.
    if (m_fechado) {
        m_fechado = false;
        m_inicioConcluido = false;
        m_inicioPendente = true;
        // After the window is on screen, so that the start-up's messages appear over it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // If the window was closed before this call came up in the event loop, FormClose
                // has cleared m_inicioPendente and the start-up is dropped.
                if (m_inicioPendente && isVisible())
                    FormShow();
            },
            Qt::QueuedConnection);
    }
}

// Prepares the station for work each time the window is opened. The steps run inside one try, so
// the first failure shows its message and skips the rest, but the end of the start-up is still
// marked and signalled.
void TF_ClassificacaoFinal::FormShow()
{
    m_inicioPendente = false;
    EstacaoClassificacao& e = *m_estacao;
    try {
        // Keeps the periodic refresh away while the lists and parameters are being reopened. It
        // starts again as the last step of the try, so it stays off when the start-up fails.
        e.progresso.TimerClassificados.stop();
        e.prepararInicio();
        e.lerDataAbate();
        e.abrirLinhaProducao();
        e.lerTipoSequenciaAbate();

        if (e.parametroPeriferico.TerminalSemPortaSerial != 0) {
            B_Porta->setEnabled(false);
        } else {
            B_Porta->setEnabled(true);
            AbrirLeitor();
        }
        // Has the last word on B_Porta: it disables the button and enables it again only when
        // entry is by serial reader, whatever was set just above.
        ConfigurarModoEntrada();

        e.abrirParametros();
        // Stopped before the parameter is looked at, so a timer left from before does not go on
        // when keeping the focus is now switched off.
        TimerFocoAutomatico->stop();
        if (e.Q_Parametros.manterFoco())
            TimerFocoAutomatico->start();
        // Must come before ajustarTamanho(), which adds the height of the age panel only when it
        // is not hidden. The same holds for m_enderecamento and m_paisComListas below.
        pnlIdade->setVisible(e.Q_Parametros.informarIdade());

        m_enderecamento = e.usaEnderecamento();
        pnlEnderecamento->setVisible(m_enderecamento);
        lblEnderecamento->setVisible(m_enderecamento);
        DBEditEnderecamento->setVisible(m_enderecamento);
        GroupBox3->setVisible(m_enderecamento);
        DBLookupComboBox5->hide();
        m_paisComListas = e.paisComListas();
        ajustarTamanho();

        // Called for two effects: it refreshes the caption of the gender row and tells whether the
        // operator enters it. The list is only hidden here, not shown.
        if (!InformaGenero())
            DBLookupComboBox1->hide();

        lblPortasImpressora->setText(QStringLiteral("Impressora"));
        // The second port's combo box must match the stored parameter even when setting up the
        // printers fails, so its visibility is set on both paths. The rethrow sends the error to
        // the outer handler, which skips the remaining steps.
        try {
            e.configurarPortasImpressora();
        } catch (...) {
            cmbPorta2->setVisible(e.cdsParametroBalanca.porta2Informada());
            throw;
        }
        cmbPorta2->setVisible(e.cdsParametroBalanca.porta2Informada());

        e.lerUltimoCracha();
        if (e.carregarPadroesUltimaClassificacao()) {
            // Shown whether or not addressing is in use (inside the addressing row it only
            // shows with it).
            DBLookupComboBox5->show();
            AbrirListaEnderecos();
        }
        AtualizaListasClassificacao();
        // Sizes the window a second time, since only now is it known whether the right panel is
        // needed.
        ConfigurarPaineis();
        ConfigurarImpressaoEtiquetas();
        // With automatic carcass classification the quality is not the operator's to enter, so
        // both the field and its list are disabled. The value 0 means manual entry.
        const bool qualidadeManual = e.Q_Parametros.utilizaClassAutoCarcaca() == 0;
        DBLookupComboBox3->setEnabled(qualidadeManual);
        DBEditQualidade->setEnabled(qualidadeManual);
        e.progresso.TimerClassificados.start();
    } catch (const AppError& error) {
        // The window stays open after a failure and the message appears over it. AppError brings
        // its text ready to show, while other standard exceptions carry theirs in what(), read as
        // UTF-8.
        TF_Mensagem7::MostrarMensagem(this, error.message(), 12);
    } catch (const std::exception& error) {
        TF_Mensagem7::MostrarMensagem(this, QString::fromUtf8(error.what()), 12);
    }

    // The graphics list of the label printers is reopened by the graphics upload.
    m_playerOkArquivo = SoundFiles::ok();
    // The file is looked for once per opening; resetarTela() relies on this answer and beeps when
    // there was no file.
    m_playerOkAtivo = QFileInfo::exists(m_playerOkArquivo);

    // Set after a failed start-up too: it means the sequence has ended, not that it succeeded.
    m_inicioConcluido = true;
    Q_EMIT inicioTerminado();
}

// Besides answering whether the gender is entered, this rewrites the row's caption, so calling it
// has a visible effect.
bool TF_ClassificacaoFinal::InformaGenero()
{
    lblEspecie->setText(m_estacao->rotuloEspecie());
    return m_estacao->InformaGenero();
}

void TF_ClassificacaoFinal::AtualizaListasClassificacao()
{
    pnlClassificados->setVisible(m_estacao->progresso.AtualizaListasClassificacao());
}

// Shows the parts the parameters ask for. With modoClassificacaoFinal() at 0 and no occurrences,
// the right panel holds only the classified carcasses; with another mode and no occurrences the
// whole panel goes and the window becomes narrower.
void TF_ClassificacaoFinal::ConfigurarPaineis()
{
    const ParametrosClassificacao& p = m_estacao->Q_Parametros;
    const bool classificados = p.modoClassificacaoFinal() == 0;
    const bool ocorrencias = p.utilizaApontamentoOcorrencia();
    pnlUltimosRegistrosClassificados->setVisible(classificados);
    pnlOcorrenciasQualidades->setVisible(ocorrencias);
    pnlDireito->setVisible(classificados || ocorrencias);
    bEstorno->setVisible(classificados);
    // Hiding the action as well takes the button out of the toolbar's layout, so no gap is left.
    m_acaoEstorno->setVisible(classificados);
    ajustarTamanho();
    if (ocorrencias)
        ConfigurarOcorrencias();
}

// Puts the badge field into one of four states: a warning on a terminal without a serial port,
// free typing in manual mode, read-only for a serial reader, or editable with the inactive
// background for the remaining reader types. Font, text colour and B_Porta are first set back to
// their usual state, because the warning changes the first two and only the serial state enables
// the button.
void TF_ClassificacaoFinal::ConfigurarModoEntrada()
{
    const TParametrizacaoPeriferico& p = m_estacao->parametroPeriferico;
    CheckBoxManual->setEnabled(true);
    fonte(EditCracha, 35);
    cor(EditCracha, QPalette::Text, Qt::black);
    B_Porta->setEnabled(false);
    const bool manual = CheckBoxManual->isChecked();
    // Manual mode takes precedence: with it on, even a terminal without a serial port gets a
    // normal white field.
    if (p.TerminalSemPortaSerial == 1 && !manual) {
        fonte(EditCracha, 20);
        cor(EditCracha, QPalette::Text, Qt::red);
        cor(EditCracha, QPalette::Base, kInativo);
        EditCracha->setReadOnly(false);
        // The warning is placed in the badge field itself, so the field's text is not a badge in
        // this state. FormKeyPress() therefore ignores Enter until manual entry is on.
        EditCracha->setText(QStringLiteral("Terminal sem porta Serial. Permitido apenas Leitura Manual."));
        return;
    }
    if (manual) {
        EditCracha->setReadOnly(false);
        cor(EditCracha, QPalette::Base, Qt::white);
        EditCracha->clear();
    } else if (p.TipoLeitor == QStringLiteral("S")) {
        EditCracha->clear();
        cor(EditCracha, QPalette::Base, kInativo);
        // Serial packets do not come through the keyboard, so typing is blocked; the code still
        // sets the text itself.
        EditCracha->setReadOnly(true);
        EditCracha->setFocus();
        B_Porta->setEnabled(true);
    } else {
        cor(EditCracha, QPalette::Base, kInativo);
        // Stays editable in this state, in contrast to the serial reader's; only the background
        // marks it as not meant for typing.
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
    // An AppError raised during the save ends here as a message. LocalizaRegistroAbate() also
    // calls this method, so a failed automatic save does not reach that method's own handler.
    try {
        m_gravacao->B_GravaClick();
    } catch (const AppError& error) {
        alerta(error.message(), 12);
    }
}

// Hands over the parameters, the date and the two ports as they now stand on screen. It has to run
// again after any of them changes, as FormShow and portaEscolhida() do.
void TF_ClassificacaoFinal::ConfigurarImpressaoEtiquetas()
{
    m_etiquetas->ConfigurarImpressaoEtiquetas(m_estacao->Q_Parametros, cxDateEditDataAbate->date(),
                                              cmbPorta1->currentText(), cmbPorta2->currentText());
}

// Starts the occurrence panel with deletion mode off and its list reopened.
void TF_ClassificacaoFinal::ConfigurarOcorrencias()
{
    ativaDesativaModoExclusaoOcorrencia(false);
    // The combo box shows "A" from the start without sending activated, so the band is copied once
    // here; later choices arrive through the handler in ligarOcorrencias().
    m_estacao->banda = cmbBandaOcorrencia->currentText().trimmed();
    m_estacao->listas.abrirOcorrencia();
}

void TF_ClassificacaoFinal::AbrirListaEnderecos()
{
    // Address list and chamber figures: built with the addressing.
}

// --- Record lookup ----------------------------------------------------------------------------

void TF_ClassificacaoFinal::LocalizaRegistroAbate()
{
    try {
        QString texto = EditCracha->text();
        // The text is passed as a variable the lookup may change; the field is rewritten only if
        // it did, because setText() would move the cursor to the end.
        const EstacaoClassificacao::Localizacao resultado = m_estacao->LocalizaRegistroAbate(texto);
        if (texto != EditCracha->text())
            EditCracha->setText(texto);
        if (resultado.encontrado) {
            // The chamber figures (addressing) and the automatic save (with "<F4> Impressão
            // Automática" and the gender not confirmed here) plug in here.
            if (CheckBoxEtiqueta->isChecked() && m_estacao->Q_Parametros.confirmarGeneroClasFinal() == 0)
                B_GravaClick();
        }
    } catch (const AppError& error) {
        mostrarErro(error.message());
    }
    // Reached after a failed lookup too, so the next badge can be entered at once.
    EditCracha->setFocus();
}

// Modal: the call returns only after the operator has closed the message, so code after it runs
// that much later.
void TF_ClassificacaoFinal::mostrarErro(const QString& texto)
{
    QMessageBox::critical(this, QStringLiteral("Erro"), texto);
}

// Returns true when the key has been dealt with. The order decides who gets it: the hot keys and
// reader codes first, then Enter in the badge field, then the base form.
bool TF_ClassificacaoFinal::FormKeyPress(QKeyEvent* event)
{
    // Hot keys and the keyboard reader's codes come first.
    if (m_entrada->FormKeyPress(event, ActiveControl()))
        return true;
    // Qt::Key_Enter is the key on the numeric keypad and Key_Return the one on the main keyboard;
    // both start the lookup.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && ActiveControl() == EditCracha) {
        // Without a serial port the field holds a warning until manual entry is on.
        if (m_estacao->parametroPeriferico.TerminalSemPortaSerial == 0 || CheckBoxManual->isChecked())
            LocalizaRegistroAbate();
        // Enter counts as dealt with even when no lookup ran, so the base form does not act on it.
        return true;
    }
    return TCF_Single_Form7::FormKeyPress(event);
}

void TF_ClassificacaoFinal::keyPressEvent(QKeyEvent* event)
{
    // Escape never closes the station.
    if (event->key() == Qt::Key_Escape) {
        // A QDialog takes Escape as a rejection and would close. Accepting the event here also
        // keeps it from being passed on to a parent widget.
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
    // Releases the station before the base class ends the dialog. The test keeps a second call, or
    // the destructor afterwards, from releasing it again.
    if (!m_fechado)
        FormClose();
    TCF_Single_Form7::done(result);
}

// Undoes the start-up: stops the timers, frees the label printing and closes the reader. The
// window object lives on, and its next show event starts everything anew because m_fechado is set.
void TF_ClassificacaoFinal::FormClose()
{
    m_fechado = true;
    // Cancels a start-up that is queued but has not run, which would otherwise open the reader for
    // a closed window.
    m_inicioPendente = false;
    // A hidden station keeps no timers running.
    m_estacao->progresso.TimerClassificados.stop();
    TimerFocoAutomatico->stop();
    TimerLeitorUSB->stop();
    m_timer2->stop();
    m_etiquetas->liberar();
    // Closing the port gives the device back, so another program can use it while this window is
    // closed; FormShow opens it again.
    ReaderPortConfigurator().fecharLeitor(*m_comPortLeitor);
}

// --- The save's screen ------------------------------------------------------------------------

QString TF_ClassificacaoFinal::textoCracha() const
{
    return EditCracha->text();
}

void TF_ClassificacaoFinal::limparCracha()
{
    EditCracha->clear();
}

void TF_ClassificacaoFinal::focarCracha()
{
    EditCracha->setFocus();
}

bool TF_ClassificacaoFinal::painelIdadeVisivel() const
{
    // Asks whether the panel itself was hidden, not whether it is on screen, so the answer stays
    // the same while the window is minimised or not yet shown.
    return !pnlIdade->isHidden();
}

bool TF_ClassificacaoFinal::campoEnderecoVisivel() const
{
    return m_enderecamento && !DBEditEnderecamento->isHidden();
}

QString TF_ClassificacaoFinal::textoEndereco() const
{
    // Gives an empty text when addressing is not in use, whatever the field still holds, so a
    // left-over address does not get into a save.
    return campoEnderecoVisivel() ? DBEditEnderecamento->text() : QString();
}

bool TF_ClassificacaoFinal::painelOcorrenciasVisivel() const
{
    // Both must hold: the parameter asks for occurrences and ConfigurarPaineis has left the panel
    // showing.
    return m_estacao->Q_Parametros.utilizaApontamentoOcorrencia() && !pnlOcorrenciasQualidades->isHidden();
}

void TF_ClassificacaoFinal::alerta(const QString& texto, int tamanhoFonte)
{
    TF_Mensagem7::MostrarMensagem(this, texto, tamanhoFonte);
}

void TF_ClassificacaoFinal::limparLeitorUSB()
{
    m_estacao->vCodigoBarraUSB.clear();
}

// Returns the screen to its entry state for the next carcass: selectors hidden, badge field
// emptied, manual mode off, focus on the badge, and a sound to tell the operator.
void TF_ClassificacaoFinal::resetarTela()
{
    // Hiding each selector uncovers the read-only field in the same cell, which goes on showing
    // the list's current value.
    for (QWidget* seletor : {static_cast<QWidget*>(DBLookupComboBox1), static_cast<QWidget*>(DBLookupComboBox2),
                             static_cast<QWidget*>(DBLookupComboBox3), static_cast<QWidget*>(DBLookupComboBox4),
                             static_cast<QWidget*>(DBLookupComboBox5)})
        seletor->hide();
    if (painelIdadeVisivel())
        cmbIdade->hide();
    // Must come before the entry mode is set: on a terminal without a serial port
    // ConfigurarModoEntrada() writes its warning into this field, and clearing it later would
    // erase that.
    EditCracha->clear();
    // Unchecking runs the manual-entry handler; an unchecked box gets the entry mode again.
    if (CheckBoxManual->isChecked())
        CheckBoxManual->setChecked(false);
    else
        ConfigurarModoEntrada();
    EditCracha->setFocus();
    try {
        if (m_playerOkAtivo)
            SoundPlayer::current().play(m_playerOkArquivo);
        else
            QApplication::beep();
    } catch (...) {
        // A sound that fails is not the operator's concern.
    }
}

// --- Quality occurrences ----------------------------------------------------------------------

void TF_ClassificacaoFinal::ligarOcorrencias()
{
    // Two columns and no rows yet; mostrarOcorrencias() fills them whenever the pending
    // occurrences change.
    auto* modelo = new QStandardItemModel(0, 2, grdOcorrencias);
    modelo->setHorizontalHeaderLabels({QStringLiteral("Banda"), QStringLiteral("Ocorrência")});
    grdOcorrencias->setModel(modelo);
    OcorrenciasPendentes& o = m_gravacao->ocorrencias;
    connect(&o, &OcorrenciasPendentes::alterada, this, &TF_ClassificacaoFinal::mostrarOcorrencias);
    // Deletion mode belongs to OcorrenciasPendentes, and this handler copies it to the station and
    // the panel's colours. Whether the switch came from the reader or from the start-up, the
    // screen follows the same signal.
    connect(&o, &OcorrenciasPendentes::modoExclusaoAlterado, this, [this](bool ativo) {
        m_estacao->ModoExclusaoOcorrenciaAtivo = ativo;
        // The normal colours come from the window's palette, which this handler does not change,
        // so leaving the mode restores them exactly.
        const QColor fundo = ativo ? QColor(Qt::red) : palette().color(QPalette::Button);
        const QColor texto = ativo ? QColor(Qt::white) : QColor(Qt::black);
        // A plain frame does not paint its palette's Window colour by itself; without this the red
        // would not show.
        pnlOcorrenciasQualidades->setAutoFillBackground(true);
        cor(pnlOcorrenciasQualidades, QPalette::Window, fundo);
        // Only the panel's own captions are recoloured; labels deeper inside other widgets are
        // left alone.
        for (QLabel* label : pnlOcorrenciasQualidades->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            cor(label, QPalette::WindowText, texto);
        cor(btnAdicionarOcorrencia, QPalette::ButtonText, ativo ? QColor(Qt::white) : kNavy);
        cor(btnExcluirOcorrencia, QPalette::ButtonText, ativo ? QColor(Qt::white) : QColor(Qt::red));
        // 8421631 is BGR for a light red.
        cor(grdOcorrencias, QPalette::Base, ativo ? QColor(0xFF, 0x80, 0x80) : palette().color(QPalette::Base));
        // While deletion mode is on nothing can be added with the button; it is enabled again when
        // the mode ends.
        btnAdicionarOcorrencia->setEnabled(!ativo);
    });
    connect(btnAdicionarOcorrencia, &QToolButton::clicked, this, &TF_ClassificacaoFinal::adicionarOcorrencia);
    connect(btnExcluirOcorrencia, &QToolButton::clicked, this, &TF_ClassificacaoFinal::excluirOcorrencia);
    // Close-up of the band selector.
    connect(cmbBandaOcorrencia, &QComboBox::activated, this, [this] {
        const QString banda = cmbBandaOcorrencia->currentText().trimmed();
        if (banda != m_estacao->banda)
            m_estacao->banda = banda;
    });
    // The combo box was not bound by ligarPar(), so this is what moves the list to the chosen row:
    // picking the third entry sends index 2 to irPara().
    connect(cmbOcorrencia, &QComboBox::activated, &m_estacao->listas.Q_Ocorrencia,
            [this](int linha) { m_estacao->listas.Q_Ocorrencia.irPara(linha); });
}

// Redraws the grid from the pending occurrences. Grid row i is always entry i of that list, and
// excluirOcorrencia() depends on this when it passes a grid row to remover().
void TF_ClassificacaoFinal::mostrarOcorrencias()
{
    // The cast is unchecked and holds because ligarOcorrencias() gives this grid a
    // QStandardItemModel.
    auto* modelo = static_cast<QStandardItemModel*>(grdOcorrencias->model());
    const QList<OcorrenciasPendentes::Linha>& linhas = m_gravacao->ocorrencias.linhas();
    // Shrinking also deletes the surplus items: going from three entries to two drops the third
    // row. The model owns the items set below and deletes those they replace.
    modelo->setRowCount(int(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        modelo->setItem(i, 0, new QStandardItem(linhas.at(i).banda));
        modelo->setItem(i, 1, new QStandardItem(linhas.at(i).codigo));
    }
}

// Adds the chosen occurrence for the current band to the pending ones. Checks and refusals are
// left to OcorrenciasPendentes::adicionar(), whose result is turned into the operator's message;
// the grid follows through the alterada signal.
void TF_ClassificacaoFinal::adicionarOcorrencia()
{
    const ListaDados& lista = m_estacao->listas.Q_Ocorrencia;
    const int linha = cmbOcorrencia->currentIndex();
    // The row comes from the combo box, not from the list's current row. With nothing selected the
    // index is -1, and an invalid id is passed on instead of reading a row that does not exist.
    const QVariant id = linha >= 0 ? lista.valor(linha, QStringLiteral("ID_OCORRENCIA_QUALIDADE")) : QVariant();
    const QString codigo = cmbOcorrencia->currentText();
    const QString banda = m_estacao->banda;
    const OcorrenciasPendentes::Resultado resultado = m_gravacao->ocorrencias.adicionar(id, codigo, banda);
    const QString mensagem = OcorrenciasPendentes::mensagem(resultado, codigo, banda);
    // An empty message means there is nothing to tell the operator.
    if (!mensagem.isEmpty())
        alerta(mensagem, 10);
    EditCracha->setFocus();
}

void TF_ClassificacaoFinal::excluirOcorrencia()
{
    // Like the list it shows, the grid's current row is the first until the operator moves it.
    const QModelIndex atual = grdOcorrencias->currentIndex();
    // Without a selection row 0 is passed, so pressing the button repeatedly removes entries from
    // the top.
    m_gravacao->ocorrencias.remover(atual.isValid() ? atual.row() : 0);
}

void TF_ClassificacaoFinal::ativaDesativaModoExclusaoOcorrencia(bool ativo)
{
    // Only asks for the change; the colours and the station's flag follow through the
    // modoExclusaoAlterado signal.
    m_gravacao->ocorrencias.ativaDesativaModoExclusao(ativo);
}
