/*
 * Sends label text to a printer port and turns port errors into AppError messages for the
 * operator. The static sender binds, opens, writes and closes within one call. An object instead
 * holds its port between abrir and fechar, with escreverLinha in between; a held port means the
 * job is still unfinished, and the destructor discards it.
 */
#include "labels/SaidaImpressora.h"

#include "data/AppError.h"
#include "platform/Log.h"
#include "platform/PrinterPorts.h"

namespace {
const QByteArray kFimLinha("\r\n");
}

QString SaidaImpressora::mensagemEnvio(const PrinterPortError& erro, const QString& porta)
{
    // A printer-state error is told first, whatever step it came from, and always with its detail;
    // the step messages add theirs only when the error asks for it.
    if (erro.estadoImpressora())
        return QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora ! ") +
               erro.detail();
    const QString motivo = erro.mostrarMotivo() ? QStringLiteral(" ") + erro.detail() : QString();
    switch (erro.step()) {
    case PrinterPort::Step::Bind:
        return QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
               QStringLiteral(" da impressora !") + motivo;
    case PrinterPort::Step::Open:
        return QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !") +
               motivo;
    case PrinterPort::Step::Write:
        return QStringLiteral("Problemas ao enviar dados para a impressora !") + motivo;
    case PrinterPort::Step::Close:
        // Close leaves the switch for the message below it, which also serves as the function's
        // final return.
        break;
    }
    return QStringLiteral("Problemas ao fechar a conexão com a impressora !") + motivo;
}

QString SaidaImpressora::mensagemEntradaSaida(const PrinterPortError& erro, const QString& porta)
{
    const QString& detalhe = erro.detail();
    return QStringLiteral("Erro de entrada/saída na porta ") + porta + QStringLiteral(" da impressora: ") +
           detalhe + (detalhe.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
}

void SaidaImpressora::EnviarImpressora(PrinterPorts& portas, const QString& texto, const QString& porta)
{
    // A blank label returns before the port is bound, so it neither touches the printer nor raises
    // a port error.
    if (texto.trimmed().isEmpty())
        return;
    std::unique_ptr<PrinterPort> saida;
    try {
        saida = portas.bind(porta);
        saida->open();
    } catch (const PrinterPortError& erro) {
        throw AppError(mensagemEnvio(erro, porta));
    }
    try {
        saida->write(texto.toUtf8() + kFimLinha);
    } catch (const PrinterPortError& erro) {
        // The write's failure is the one to report.
        saida->discard();
        throw AppError(mensagemEnvio(erro, porta));
    }
    try {
        saida->close();
    } catch (const PrinterPortError& erro) {
        throw AppError(mensagemEnvio(erro, porta));
    }
}

SaidaImpressora::SaidaImpressora(PrinterPorts& portas, QString porta)
    : m_portas(portas), m_porta(std::move(porta))
{
}

SaidaImpressora::~SaidaImpressora()
{
    // Not closed by the job: it failed.
    descartar();
}

void SaidaImpressora::abrir()
{
    try {
        // Each job starts with a fresh encoder, so nothing an earlier label declared carries over.
        m_codificacao = CodificacaoZpl();
        m_saida = m_portas.bind(m_porta);
        m_saida->open();
    } catch (const PrinterPortError& erro) {
        // A port that failed to open is let go, so a later escreverLinha reports a closed port
        // instead of writing to it.
        m_saida.reset();
        throw AppError(mensagemEntradaSaida(erro, m_porta));
    }
}

void SaidaImpressora::escreverLinha(const QString& linha)
{
    if (!m_saida)
        throw AppError(mensagemEntradaSaida(
            PrinterPortError(PrinterPort::Step::Write, QStringLiteral("porta fechada")), m_porta));
    try {
        m_saida->write(m_codificacao.codificar(linha) + kFimLinha);
    } catch (const PrinterPortError& erro) {
        // The port stays held after a failed write, leaving descartar or the destructor to drop
        // the job.
        throw AppError(mensagemEntradaSaida(erro, m_porta));
    }
}

void SaidaImpressora::fechar()
{
    if (!m_saida)
        return;
    // Ownership leaves the member before the close, so even when closing throws, the destructor
    // finds no port to discard and a second fechar does nothing.
    const std::unique_ptr<PrinterPort> saida = std::move(m_saida);
    try {
        saida->close();
    } catch (const PrinterPortError& erro) {
        throw AppError(mensagemEntradaSaida(erro, m_porta));
    }
}

void SaidaImpressora::descartar() noexcept
{
    // Taking the port out of the member makes repeated calls harmless: after fechar or an earlier
    // call there is nothing left to discard.
    if (const std::unique_ptr<PrinterPort> saida = std::move(m_saida))
        saida->discard();
}
