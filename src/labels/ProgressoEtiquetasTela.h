#pragma once

#include "labels/ProgressoEtiquetas.h"

class QLabel;
class QProgressBar;

// The station's caption "Gerando Etiquetas" and its gauge. The bar shows at most full when a job
// advances it past its maximum.
class ProgressoEtiquetasTela : public ProgressoEtiquetas {
public:
    ProgressoEtiquetasTela(QLabel* legenda, QProgressBar* barra);

    void mostrarLegenda(bool visivel) override;
    void mostrarBarra(bool visivel) override;
    void iniciar(int maximo) override;
    void avancar() override;

    int maximo() const { return m_maximo; }
    int posicao() const { return m_posicao; }

private:
    QLabel* m_legenda;
    QProgressBar* m_barra;
    int m_maximo = 0;
    int m_posicao = 0;
};
