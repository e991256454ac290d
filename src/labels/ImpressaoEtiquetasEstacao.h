#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class Connection;
class ParametrosClassificacao;
class PrinterPorts;
class ProgressoEtiquetas;
class TImprimeEtqClass;

// The station's labels: its job object and printing plan, the layout check, and the printing
// after a save. The screen supplies its message dialog and its progress; the rest is here.
class ImpressaoEtiquetasEstacao {
public:
    explicit ImpressaoEtiquetasEstacao(Connection& conexao);
    ~ImpressaoEtiquetasEstacao();
    ImpressaoEtiquetasEstacao(const ImpressaoEtiquetasEstacao&) = delete;
    ImpressaoEtiquetasEstacao& operator=(const ImpressaoEtiquetasEstacao&) = delete;

    // The station's message dialog: text and font size, waits for OK.
    std::function<void(const QString&, int)> mostrarMensagem;
    ProgressoEtiquetas* progresso = nullptr;

    PrinterPorts& portas() { return *m_portas; }
    void setPortas(std::unique_ptr<PrinterPorts> portas);

    // The job object: made by the first plan after the screen shows, freed when it closes.
    TImprimeEtqClass* vImpressaoEtq() { return m_job.get(); }
    void liberar();

    // The printing plan from the company's parameters, the slaughter date shown and the two port
    // lists' texts.
    void ConfigurarImpressaoEtiquetas(const ParametrosClassificacao& p, const QDate& dataAbate,
                                      const QString& porta1, const QString& porta2);
    // A layout configured and active, else its message and SilentAbort.
    void ValidarLayoutEtiqueta(const ParametrosClassificacao& p);
    // The labels of the half just saved, on every printer of the plan. A failed layout check
    // ends it quietly; a failing job throws AppError for the save to show. The save stands.
    void imprimirAposGravacao(const ParametrosClassificacao& p, const QString& banda, const QString& cracha);
    // The ports and pieces the last save's labels went to, once, for its log line (empty: none).
    QString tomarResumoGravacao();

    // The last label again: one copy of the station's last badge and half on the port (empty: every
    // printer of the plan in force), registered as a second copy. The plan is not rebuilt.
    void UltimaEtiqueta(const ParametrosClassificacao& p, const QString& cracha, const QString& banda,
                        const QString& porta);
    // A second copy of a classified badge: the configured copies on the port (empty: every printer).
    // Layout check first (SilentAbort after its message); job failures throw AppError.
    void SegundaVia(const ParametrosClassificacao& p, const QString& cracha, const QString& porta,
                    const QString& banda);

private:
    void imprimir(const QString& cracha, bool segundaVia, const QString& porta, const QString& banda,
                  bool ultima);
    void imprimirSegundaVia(const QString& cracha, bool ultima, const QString& porta, const QString& banda);

    Connection& m_conexao;
    std::unique_ptr<PrinterPorts> m_portas;
    std::unique_ptr<TImprimeEtqClass> m_job;
    QString m_resumo;
};
