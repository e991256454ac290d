#pragma once

#include "forms/TCF_Single_Form7.h"
#include "forms/TEstacaoMensagem.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/workstation/StationUi.h"
#include "ui_TF_ClassificacaoFinal.h"

#include <memory>

class EnderecamentoEstacao;
class EntradaIdentificacao;
class EstacaoClassificacao;
class ImpressaoEtiquetasEstacao;
class InicioEstacao;
class ListasTela;
class PainelOcorrencias;
class ProgressoEtiquetasTela;
class RastreabilidadeEstacao;
class QTimer;
class ReaderPort;
class TelaGravacaoClassificacao;

// The station screen. Creating it reads the workstation (creation steps); showing it runs the
// start-up; closing it (any way) runs the closing steps once. It closes by hiding; its owner
// destroys it. The rules and statements live in EstacaoClassificacao; the controls, their
// names, captions, fonts and places come from TF_ClassificacaoFinal.ui; this class shows and
// hides them from the parameters and wires the operator's actions.
class TF_ClassificacaoFinal : public TCF_Single_Form7,
                              public Ui::TF_ClassificacaoFinal,
                              public StationUi,
                              public TEstacaoMensagem {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinal(QWidget* parent = nullptr);
    ~TF_ClassificacaoFinal() override;

    EstacaoClassificacao& estacao() { return *m_estacao; }
    // Readers, manual entry, hot keys and reader command codes.
    EntradaIdentificacao& entrada() { return *m_entrada; }
    GravacaoClassificacao& gravacao() { return *m_gravacao; }
    // The save's side on this screen (badge field, visible panels, alerts).
    TelaGravacao& telaGravacao();
    // Label job object, printing plan and the printing after a save.
    ImpressaoEtiquetasEstacao& etiquetas() { return *m_etiquetas; }
    // Address list, chamber panel, "Estornar" and the address steps of the save.
    EnderecamentoEstacao& enderecamento() { return *m_enderecamentoEstacao; }
    // Hand-off to the traceability service, its sender and the automatic grading.
    RastreabilidadeEstacao& rastreabilidade() { return *m_rastreabilidade; }
    // True once the start-up of the last show has run (whether or not it failed).
    bool inicioConcluido() const { return m_inicioConcluido; }

    // Sizes the start-up gives the screen.
    static constexpr int kAlturaComEnderecamento = 616;
    static constexpr int kAlturaSemEnderecamento = 524;
    static constexpr int kAlturaIdade = 44;
    static constexpr int kAlturaClassificados = 140;
    static constexpr int kLarguraEsquerda = 700;
    static constexpr int kLarguraDireita = 440;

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
    void FormShow();              // start-up
    void LocalizaRegistroAbate(); // Enter in the badge field
    bool InformaGenero();         // also sets the species label
    void AtualizaListasClassificacao();
    void ConfigurarPaineis();
    void ConfigurarModoEntrada();
    // The start-up's and the save's steps, each called at its place.
    void AbrirLeitor();                  // reader port (start-up)
    void B_GravaClick();                 // save and print
    void ConfigurarImpressaoEtiquetas(); // label printing plan
    void ConfigurarOcorrencias();        // occurrence panel set-up
    void AbrirListaEnderecos();          // address list and chamber figures

    // StationUi
    QString perguntarPorta(const QString& texto) override;
    void aviso(const QString& texto, int tamanhoFonte = 0) override;
    void avisoFixo(const QString& texto, int tamanhoFonte = 0) override;
    // True when the start-up found addressing in use.
    bool enderecamentoAtivo() const { return m_enderecamento; }

    // Occurrence panel (PainelOcorrencias): "+" (also the reader's occurrence command), "-",
    // deletion mode.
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
    void ligarControles();
    void mostrarPortas();
    void portaEscolhida(QComboBox* combo, const QString& coluna);
    void ajustarTamanho();
    void FormClose();
    void mostrarErro(const QString& texto);

    // The start-up sets the layout flags below.
    friend class InicioEstacao;

    std::unique_ptr<EstacaoClassificacao> m_estacao;
    std::unique_ptr<TelaGravacaoClassificacao> m_telaGravacao;
    std::unique_ptr<GravacaoClassificacao> m_gravacao;
    std::unique_ptr<ProgressoEtiquetasTela> m_progressoEtiquetas;
    std::unique_ptr<ImpressaoEtiquetasEstacao> m_etiquetas;
    std::unique_ptr<InicioEstacao> m_inicio;
    PainelOcorrencias* m_ocorrencias = nullptr;
    ListasTela* m_listas = nullptr;
    std::unique_ptr<EnderecamentoEstacao> m_enderecamentoEstacao; // plugs into m_gravacao
    std::unique_ptr<RastreabilidadeEstacao> m_rastreabilidade;    // plugs into m_gravacao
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
