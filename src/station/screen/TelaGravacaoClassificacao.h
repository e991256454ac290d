#pragma once

#include "station/save/GravacaoClassificacao.h"

class TF_ClassificacaoFinal;

// The save's side on the station screen: what GravacaoClassificacao reads from the controls and
// does to them (the badge field, the visible panels, the alert, the reset after a save). The
// screen owns it.
class TelaGravacaoClassificacao : public TelaGravacao {
public:
    explicit TelaGravacaoClassificacao(TF_ClassificacaoFinal& form);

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

private:
    TF_ClassificacaoFinal& m_form;
};
