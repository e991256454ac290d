#include "labels/ProgressoEtiquetasTela.h"

#include <QLabel>
#include <QProgressBar>

ProgressoEtiquetasTela::ProgressoEtiquetasTela(QLabel* legenda, QProgressBar* barra)
    : m_legenda(legenda), m_barra(barra)
{
}

void ProgressoEtiquetasTela::mostrarLegenda(bool visivel)
{
    m_legenda->setVisible(visivel);
}

void ProgressoEtiquetasTela::mostrarBarra(bool visivel)
{
    m_barra->setVisible(visivel);
}

void ProgressoEtiquetasTela::iniciar(int maximo)
{
    m_maximo = maximo;
    m_posicao = 0;
    m_barra->setRange(0, qMax(maximo, 1));
    m_barra->setValue(0);
}

void ProgressoEtiquetasTela::avancar()
{
    ++m_posicao;
    // The bar repaints at once: the job holds the event loop while it prints.
    m_barra->setValue(qMin(m_posicao, m_barra->maximum()));
}
