#pragma once

#include "station/save/ConsultorQualidadeIA.h"
#include "station/save/QualidadeIA.h"
#include "station/save/RastreabilidadeGravacao.h"
#include "trace/EnvioEmSegundoPlano.h"

#include <QObject>
#include <memory>

class TF_ClassificacaoFinal;

// The station's traceability on its screen: the save's hand-off (queued in the save, checked
// right after the commit), the sender on its own thread from show to close with the plant's
// waiting and failed requests next to the station's name (a click there, after a supervisor's
// login, lists them and sends failed ones again), and the automatic grading of mode 2, asked on
// a worker thread while the screen keeps painting and, past a moment, shows that it waits.
class RastreabilidadeEstacao : public QObject {
    Q_OBJECT
public:
    struct Fabricas {
        RemetenteRastreabilidade::Fabrica envio; // the sender's and the save's check
        ConsultorQualidadeIA::Fabrica qualidade;
    };

    explicit RastreabilidadeEstacao(TF_ClassificacaoFinal& form);
    ~RastreabilidadeEstacao() override;

    // Before the screen is shown (tests give doubles or tune the sender).
    void setFabricas(Fabricas fabricas) { m_fabricas = std::move(fabricas); }
    void setConfiguracaoRemetente(const RemetenteRastreabilidade::Configuracao& c) { m_configuracao = c; }

    // Show: Q_TestaMetodo and, when ECOTRACE is registered, the sender. Close: both end; what
    // is still queued stays in the plant's queue for the next station.
    void iniciar();
    void encerrar();

    RastreabilidadeGravacao* gravacao() { return m_gravacao.get(); }
    bool remetenteAtivo() const { return m_remetente && m_remetente->ativo(); }
    int pendentes() const { return m_pendentes; }
    int falhas() const { return m_falhas; }

    // The supervisor's login, then the list of waiting and failed requests.
    void abrirEnvios();

    // Mode 2 of the automatic classification.
    void QualidadeAutomaticaIA();

    // "Envios: 3 | Falhas: 1": waiting and failed (the screen shows the failed count in red).
    static QString textoPendentes(int aguardando, int falhas = 0);
    // Past this many waiting requests the waiting count turns to the warning colour.
    static constexpr int kLimiarAviso = 10;
    // The longest the screen waits for the grading service; then it goes on as without an answer.
    static constexpr int kEsperaQualidadeMs = 8000;
    // A wait shorter than this shows nothing.
    static constexpr int kMostrarEsperaMs = 300;

Q_SIGNALS:
    void pendentesMudou(int aguardando, int falhas);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void mostrarPendentes(int aguardando, int falhas);
    QualidadeIA::Resposta perguntar(const QualidadeIA::Pergunta& pergunta);
    [[noreturn]] void falhaQualidade(const QString& texto);

    TF_ClassificacaoFinal& m_form;
    Fabricas m_fabricas;
    RemetenteRastreabilidade::Configuracao m_configuracao;
    std::unique_ptr<RastreabilidadeGravacao> m_gravacao;
    std::unique_ptr<EnvioEmSegundoPlano> m_remetente;
    std::unique_ptr<ConsultorQualidadeIA> m_consultor;
    int m_pendentes = 0;
    int m_falhas = 0;
};
