#pragma once

// The station's label progress: the caption "Gerando Etiquetas" and the gauge. The gauge counts
// past its maximum when a job advances it more often (one advance per row, maximum = copies).
class ProgressoEtiquetas {
public:
    virtual ~ProgressoEtiquetas() = default;
    virtual void mostrarLegenda(bool visivel) = 0;
    virtual void mostrarBarra(bool visivel) = 0;
    // Progress 0 of this maximum.
    virtual void iniciar(int maximo) = 0;
    virtual void avancar() = 0;
};
