#pragma once

#include "forms/TCF_Single_Form7.h"
#include "forms/TEstacaoMensagem.h"
#include "station/GravacaoClassificacao.h"
#include "station/StationUi.h"

#include <memory>

class EnderecamentoEstacao;
class EntradaIdentificacao;
class EstacaoClassificacao;
class ListaDados;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QTimer;
class QToolButton;
class ReaderPort;

// The station screen. Creating it reads the workstation (creation steps); showing it runs the
// start-up; closing it (any way) runs the closing steps once. It closes by hiding; its owner
// destroys it. The rules and statements live in EstacaoClassificacao; this class holds the
// controls, places them from the parameters and wires the operator's actions.
class TF_ClassificacaoFinal : public TCF_Single_Form7,
                              public StationUi,
                              public TEstacaoMensagem,
                              public TelaGravacao {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinal(QWidget* parent = nullptr);
    ~TF_ClassificacaoFinal() override;

    EstacaoClassificacao& estacao() { return *m_estacao; }
    // Readers, manual entry, hot keys and reader command codes.
    EntradaIdentificacao& entrada() { return *m_entrada; }
    GravacaoClassificacao& gravacao() { return *m_gravacao; }
    // Address list, chamber panel, "Estornar" and the address steps of the save.
    EnderecamentoEstacao& enderecamento() { return *m_enderecamentoEstacao; }
    // True once the start-up of the last show has run (whether or not it failed).
    bool inicioConcluido() const { return m_inicioConcluido; }

    // Sizes the start-up gives the screen.
    static constexpr int kAlturaComEnderecamento = 616;
    static constexpr int kAlturaSemEnderecamento = 524;
    static constexpr int kAlturaIdade = 44;
    static constexpr int kAlturaClassificados = 140;
    static constexpr int kLarguraEsquerda = 700;
    static constexpr int kLarguraDireita = 440;

    // --- toolbar ---
    QToolButton* B_Grava;
    QToolButton* B_Porta;
    QLabel* ComLed1;
    QToolButton* b_UltimaEtiqueta;
    QToolButton* b_EtiquetaBranco;
    QToolButton* b_SegundaVia;
    QToolButton* bEstorno;
    QToolButton* B_CarregarGRF;
    // --- top strip ---
    QDateEdit* cxDateEditDataAbate;
    QCheckBox* CheckBoxEtiqueta;
    QLabel* lblPortasImpressora;
    QComboBox* cmbPorta1;
    QComboBox* cmbPorta2;
    QLabel* lblEstacaoTrabalhoDIF;
    // --- identification ---
    QLabel* lblCracha;
    QLineEdit* EditCracha;
    QCheckBox* CheckBoxManual;
    // --- record ---
    QLabel* DBText1; // lot "Sequência"
    QLabel* DBText2; // lot "Número"
    QLabel* DBText3; // "Sequencial Abate"
    // --- classification pairs: display field / lookup list over the same rows ---
    QLabel* lblEspecie;
    QLineEdit* DBEditEspecie;
    QComboBox* DBLookupComboBox1;
    QLineEdit* DBEditTipificacao;
    QComboBox* DBLookupComboBox2;
    QLineEdit* DBEdiTipificacaoCarcaca;
    QComboBox* DBLookupComboBox4;
    QLineEdit* DBEditQualidade;
    QComboBox* DBLookupComboBox3;
    QFrame* pnlIdade;
    QLineEdit* edtIdade;
    QComboBox* cmbIdade;
    // --- addressing ---
    QFrame* pnlEnderecamento;
    QLabel* lblEnderecamento;
    QLineEdit* DBEditEnderecamento;
    QComboBox* DBLookupComboBox5;
    QGroupBox* GroupBox3;
    QLabel* lblCapacidade;
    QLabel* lblEnderecado;
    QLabel* lblRestante;
    QLabel* lblCamara;
    // --- progress ---
    QGroupBox* GPBUltimaSequencia;
    QLabel* lblUltimaSequencia;
    QLabel* lblEtiquetas;
    QProgressBar* Gauge1;
    // --- lists ---
    QFrame* pnlClassificados;
    QTableView* grdClassificados;
    QTableView* grdAClassificar;
    // --- right panel ---
    QFrame* pnlDireito;
    QFrame* pnlUltimosRegistrosClassificados;
    QTableView* grdCarcacasClassificadas;
    QFrame* pnlOcorrenciasQualidades;
    QComboBox* cmbBandaOcorrencia;
    QComboBox* cmbOcorrencia;
    QToolButton* btnAdicionarOcorrencia;
    QToolButton* btnExcluirOcorrencia;
    QTableView* grdOcorrencias;
    // --- timers ---
    QTimer* TimerLeitorUSB;
    QTimer* TimerFocoAutomatico;
    QTimer* TimerClassificados() const;

    // The reader port the screen opens and closes (the serial device unless a test gives another).
    ReaderPort& ComPortLeitor() { return *m_comPortLeitor; }
    void setComPortLeitor(std::unique_ptr<ReaderPort> port);

    // OK sound: usable when its file exists.
    bool PlayerOKAtivo() const { return m_playerOkAtivo; }
    const QString& PlayerOKArquivo() const { return m_playerOkArquivo; }

    // --- operations ---
    void FormShow();                   // start-up
    void LocalizaRegistroAbate();      // Enter in the badge field
    bool InformaGenero();              // also sets the species label
    void AtualizaListasClassificacao();
    void ConfigurarPaineis();
    void ConfigurarModoEntrada();
    // Steps that later work fills; each is called at its place already.
    void AbrirLeitor();                // reader port (start-up)
    void B_GravaClick();               // save and print
    void ConfigurarImpressaoEtiquetas(); // label printing plan
    void ConfigurarOcorrencias();      // occurrence panel set-up
    void AbrirListaEnderecos();        // address list and chamber figures

    // StationUi
    QString perguntarPorta(const QString& texto) override;
    void aviso(const QString& texto, int tamanhoFonte = 0) override;
    void avisoFixo(const QString& texto, int tamanhoFonte = 0) override;
    // TelaGravacao
    QString textoCracha() const override;
    void limparCracha() override;
    void focarCracha() override;
    bool painelIdadeVisivel() const override;
    bool campoEnderecoVisivel() const override;
    QString textoEndereco() const override;
    bool painelOcorrenciasVisivel() const override;
    void alerta(const QString& texto, int tamanhoFonte) override;
    void limparLeitorUSB() override;
    void resetarTela() override;

    // Occurrence panel: "+" (also the reader's occurrence command), "-", deletion mode.
    void adicionarOcorrencia();
    void excluirOcorrencia();
    void ativaDesativaModoExclusaoOcorrencia(bool ativo);

    // TEstacaoMensagem
    QTimer* Timer2() override { return m_timer2; }
    void DefinirPorta(const QString& porta) override;

Q_SIGNALS:
    void inicioTerminado();

public Q_SLOTS:
    void done(int result) override;

protected:
    bool FormKeyPress(QKeyEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void criarControles();
    void ligarPar(ListaDados& lista, QLineEdit* campo, QComboBox* combo, const QString& chave,
                  const QString& texto);
    void ligarGrade(ListaDados& lista, QTableView* grade);
    void mostrarRegistro();
    void mostrarPortas();
    void portaEscolhida(QComboBox* combo, const QString& coluna);
    void ajustarTamanho();
    void FormClose();
    void mostrarErro(const QString& texto);
    void ligarOcorrencias();
    void mostrarOcorrencias();

    std::unique_ptr<EstacaoClassificacao> m_estacao;
    std::unique_ptr<GravacaoClassificacao> m_gravacao;
    std::unique_ptr<EnderecamentoEstacao> m_enderecamentoEstacao; // plugs into m_gravacao
    std::unique_ptr<ReaderPort> m_comPortLeitor;
    EntradaIdentificacao* m_entrada = nullptr;
    QTimer* m_timer2;
    QAction* m_acaoEstorno = nullptr;
    bool m_inicioPendente = false;
    bool m_inicioConcluido = false;
    bool m_fechado = true;
    bool m_enderecamento = false;
    bool m_paisComListas = false;
    bool m_playerOkAtivo = false;
    QString m_playerOkArquivo;
};
