#pragma once

#include <QObject>
#include <functional>

class EstacaoClassificacao;
class ImpressaoEtiquetasEstacao;
class QWidget;

// The station's printing buttons: "Última Etiqueta", "Etiqueta em Branco", "Segunda Via" and
// "Carregar GRF", with their dialogs. The screen gives its port lists' texts, its plan rebuild and
// its message dialog; the rest lives here and in the widget-free label classes.
class AcoesEtiquetasEstacao : public QObject {
    Q_OBJECT
public:
    AcoesEtiquetasEstacao(QWidget* tela, EstacaoClassificacao& estacao, ImpressaoEtiquetasEstacao& etiquetas);

    std::function<QString()> porta1;
    std::function<QString()> porta2;
    std::function<void()> ConfigurarImpressaoEtiquetas;
    // The station's message dialog (text, font size).
    std::function<void(const QString&, int)> mostrarMensagem;
    // The pause before blank labels are written.
    int esperaEtiquetaBrancoMs = 1500;

    void UltimaEtiqueta();
    void SegundaVia();
    void EtiquetaBranco();
    void CarregarGRF();

private:
    QWidget* m_tela;
    EstacaoClassificacao& m_estacao;
    ImpressaoEtiquetasEstacao& m_etiquetas;
};
