#pragma once

#include "labels/CodificacaoZpl.h"
#include "platform/PrinterPort.h"

#include <QString>
#include <memory>

class PrinterPorts;

// Label text on a printer port, in the two ways the jobs write it:
// - EnviarImpressora, the label sender of template layouts: opens, writes one label followed by
//   CR LF as UTF-8, closes; each step's failure has its own message;
// - the line writer of field layouts: opened once per printer and job, one line at a time, each
//   followed by CR LF, in the code page the label declares (CodificacaoZpl); failures are the
//   port's input/output error.
// Every failure is raised as an AppError with the operator's text.
class SaidaImpressora {
public:
    SaidaImpressora(PrinterPorts& portas, QString porta);
    ~SaidaImpressora();
    SaidaImpressora(const SaidaImpressora&) = delete;
    SaidaImpressora& operator=(const SaidaImpressora&) = delete;

    static void EnviarImpressora(PrinterPorts& portas, const QString& texto, const QString& porta);

    void abrir();
    void escreverLinha(const QString& linha);
    void fechar();
    // Gives up the job after another error, keeping that one: a job the printing service would
    // queue at the close is dropped whole instead of printing its first part.
    void descartar() noexcept;

    static QString mensagemEnvio(const PrinterPortError& erro, const QString& porta);
    static QString mensagemEntradaSaida(const PrinterPortError& erro, const QString& porta);

private:
    PrinterPorts& m_portas;
    QString m_porta;
    std::unique_ptr<PrinterPort> m_saida;
    CodificacaoZpl m_codificacao;
};
