#pragma once

#include "data/CachedDataSet.h"
#include "station/save/OcorrenciasPendentes.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class EstacaoClassificacao;
class StationUi;

// What the save reads from and does to the screen besides its messages.
class TelaGravacao {
public:
    virtual ~TelaGravacao() = default;
    virtual QString textoCracha() const = 0;
    virtual void limparCracha() = 0;
    virtual void focarCracha() = 0;
    virtual bool painelIdadeVisivel() const = 0;
    virtual bool campoEnderecoVisivel() const = 0;
    virtual QString textoEndereco() const = 0;
    virtual bool painelOcorrenciasVisivel() const = 0;
    // Alert in the large label at the given size, waiting for OK.
    virtual void alerta(const QString& texto, int tamanhoFonte) = 0;
    // Empties the reader's pending text.
    virtual void limparLeitorUSB() = 0;
    // Hides the selectors, empties the badge field, manual entry off, focus, confirmation sound.
    virtual void resetarTela() = 0;
};

// The save of the carcass half in hand, without widgets: the reading checks, one transaction on
// the station's connection, the record validation while the working copy is posted, the apply
// with its reconcile path, the occurrence inserts, commit or rollback and the screen reset.
// Later steps (labels, hand-off, chamber panel, address and destination checks) plug in through
// the std::function members.
class GravacaoClassificacao {
public:
    GravacaoClassificacao(EstacaoClassificacao& estacao, StationUi& ui, TelaGravacao& tela);
    ~GravacaoClassificacao();
    GravacaoClassificacao(const GravacaoClassificacao&) = delete;
    GravacaoClassificacao& operator=(const GravacaoClassificacao&) = delete;

    // The save (F9, the reader's save command, the automatic save after a lookup).
    void B_GravaClick();

    // Mode 1 of the automatic classification: the quality list on the record's quality.
    void ClassificacaoAutomatica();

    OcorrenciasPendentes ocorrencias;

    // A refusal, shown once the save's transaction has ended (no lock is held while the operator
    // reads it); empty: accepted.
    using Recusa = std::function<void()>;

    // --- Seams other parts fill; empty ones are skipped -----------------------------------
    std::function<bool()> validaEnderecos;          // reading check 11: false stops the save
    std::function<QVariant()> enderecoEscolhido;    // the key of the address chosen, null when none
    std::function<Recusa()> validaPosicaoEndereco;  // record validation 2: a refusal cancels
    std::function<Recusa()> validaCapacidadeCamara; // record validation 11: a refusal cancels
    // Right before the commit, every question answered: the chamber lock and its checks again.
    std::function<Recusa()> reservaCamara;
    std::function<void(const QVariant&, const QVariant&)> enderecoDaPesagem; // weighing's addresses (A, B)
    std::function<int()> codigoAlmoxarifado; // storage code of the chosen address
    // After post; clears vConfirmaTransacao when it must ask the operator (or was declined).
    std::function<void()> validaDestinoCamara;
    // Once the transaction is rolled back: asks what the destination check needed; true when the
    // save is to run again with the answers.
    std::function<bool()> perguntaAposTransacao;
    // Whether a question of the destination check is waiting to be asked.
    std::function<bool()> perguntaPendente;
    // The other records the answers write to: locked with this one, in key order, first.
    std::function<QList<int>()> registrosATravar;
    std::function<void()> atualizaEnderecoAposAplicar; // after apply
    std::function<void()> reabrePainelCamara;          // after a failure
    std::function<void()> atualizaPainelCamara;        // after a commit, address shown
    std::function<void()> registraEnvio;               // last write before the commit
    std::function<void()> enviaRastreabilidade;        // after a commit; an AppError is told
    std::function<void()> classificacaoAutomaticaIA;   // mode 2 of the automatic classification
    std::function<void(const QString& banda, const QString& cracha)> imprimeEtiquetas;
    std::function<QString()> resumoEtiquetas; // the labels just printed, for the log

    // A notice of a step inside the transaction, shown once it has ended.
    void avisarAposTransacao(std::function<void()> aviso);

    // Set when the save found the half classified by another station (nothing of it stood).
    bool recusadoPorOutraEstacao() const { return m_recusadoPorOutraEstacao; }

    static QString mensagemClassificadaPorOutraEstacao();
    static QString mensagemRegistroEmUso();
    static QString mensagemRegistroExcluido();
    static QString mensagemConexaoPerdida();
    static QString mensagemConexaoPerdidaNaConfirmacao();
    static QString mensagemEsperaEsgotada();
    static QString mensagemEtiquetasNaoImpressas();
    static QString mensagemRespostaVencida();
    // The half saved, and what of the steps after the commit did not happen.
    static QString mensagemGravadaSem(const QStringList& naoFeito);

private:
    bool leituras();
    void travaRegistro();
    void ValidaSequenciaBandas();
    void validaRegistro(CachedDataSet& cds);
    void aposPost(CachedDataSet& cds);
    void aposAplicar(CachedDataSet& cds);
    CachedDataSet::ReconcileAction erroReconciliacao(CachedDataSet& cds, const DbError& erro);
    QString transacao();
    QString confirmar();
    void mostrarAvisos();
    void aposConfirmar(const QElapsedTimer& tempo);
    [[noreturn]] void recusar(Recusa mostrar);
    void cancelar();
    static QString textoFalha(const AppError& erro);
    void atualizarListas();

    EstacaoClassificacao& e;
    StationUi& m_ui;
    TelaGravacao& m_tela;
    bool m_recusadoPorOutraEstacao = false;
    Recusa m_recusa;                             // the refusal of this save, shown after the rollback
    std::vector<std::function<void()>> m_avisos; // notices met inside the transaction
    static constexpr int kRodadas = 4;           // questions asked again at most this often
    bool m_atualizarListas = false;              // after the commit: the apply asked for the list refresh
    int m_classePesagem = 0;
    int m_pesagemRegistro = 0; // the record's weighing, read under its lock
};
