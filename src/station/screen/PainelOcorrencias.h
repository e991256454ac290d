#pragma once

#include <QObject>

class OcorrenciasPendentes;
class TF_ClassificacaoFinal;

// The screen's quality occurrence panel: the band and occurrence selectors, "+" (also the
// reader's occurrence command), "-", the deletion mode and its colours, and the grid of the
// occurrences the next save records. The screen owns it; the rules live in OcorrenciasPendentes.
class PainelOcorrencias : public QObject {
    Q_OBJECT
public:
    PainelOcorrencias(TF_ClassificacaoFinal& form, OcorrenciasPendentes& ocorrencias);

    // Start-up of the panel: deletion mode off, the band chosen, the occurrence list open.
    void configurar();
    void adicionar();
    void excluir();
    void ativaDesativaModoExclusao(bool ativo);

private:
    void mostrar();

    TF_ClassificacaoFinal& m_form;
    OcorrenciasPendentes& m_ocorrencias;
};
