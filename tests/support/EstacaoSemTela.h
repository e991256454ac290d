#pragma once

#include "data/Global_Library.h"
#include "station/input/IdentificationText.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/save/RastreabilidadeGravacao.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "station/workstation/StationUi.h"

#include <QStringList>
#include <memory>

// The screen as the save sees it: the badge field holds the packet; what it shows is kept.
class TelaSemJanela : public StationUi, public TelaGravacao {
public:
    QString perguntarPorta(const QString&) override { return QStringLiteral("PRN"); }
    void aviso(const QString& texto, int) override { mensagens << texto; }
    void avisoFixo(const QString& texto, int) override { mensagens << texto; }
    QString textoCracha() const override { return cracha; }
    void limparCracha() override { cracha.clear(); }
    void focarCracha() override {}
    bool painelIdadeVisivel() const override { return idade; }
    bool campoEnderecoVisivel() const override { return false; }
    QString textoEndereco() const override { return {}; }
    bool painelOcorrenciasVisivel() const override { return false; }
    void alerta(const QString& texto, int) override { mensagens << texto; }
    void limparLeitorUSB() override {}
    void resetarTela() override { cracha.clear(); }

    QString cracha;
    bool idade = false;
    QStringList mensagens;
};

// One station of the line without widgets or printers: the module's session as DBSyncXE opens
// it (workstation from ClientName, company 1), the start-up's data steps, and the save a reader
// packet runs in automatic mode, queueing its hand-offs as the screen's save does. Made the
// module's Global_Library while it lives.
struct EstacaoSemTela {
    TGlobal_Library library;
    TelaSemJanela tela;
    std::unique_ptr<EstacaoClassificacao> e;
    std::unique_ptr<GravacaoClassificacao> gravacao;
    std::unique_ptr<RastreabilidadeGravacao> rastreabilidade;
    IdentificationText::Format formato = IdentificationText::Format::LabelBarcode;
    bool comitou = false;

    EstacaoSemTela(const QString& servidor, const QString& usuario, const QString& senha);
    ~EstacaoSemTela();
    EstacaoSemTela(const EstacaoSemTela&) = delete;
    EstacaoSemTela& operator=(const EstacaoSemTela&) = delete;

    enum class Resultado { Salva, JaLida, Recusada };

    // Reads one half's label (the badge, the station's slaughter day, the half) and saves it at
    // once, as the automatic mode does. A committed save stands even when the check after its
    // commit lost the session (its message is kept).
    Resultado ler(const QString& cracha, const QString& banda);
};
