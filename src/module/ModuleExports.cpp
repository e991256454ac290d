/*
 * Passes the host's C calls to the single StationModule, or to VerificacaoEstacao for the station
 * check, inside guarded, which turns exceptions into UTF-8 text in lastError. KolmaLastError and
 * KolmaSetErrorHandler stay outside it, so reading the message does not erase it.
 */
#include "module/ModuleExports.h"

#include "data/AppError.h"
#include "module/StationModule.h"
#include "station/workstation/VerificacaoEstacao.h"

#include <QByteArray>
#include <QCoreApplication>
#include <exception>

namespace {
QByteArray lastError;
KolmaErrorHandler errorHandler = nullptr;

// Clearing lastError first makes empty text mean success, and it also ends the life of a pointer
// KolmaLastError returned earlier. AppError is caught before std::exception because its text comes
// from message().
template <typename F> void guarded(F&& body)
{
    lastError.clear();
    QString message;
    try {
        body();
        return;
    } catch (const AppError& error) {
        message = error.message();
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("Erro desconhecido no módulo de classificação final.");
    }
    // Stored before the handler is called, so the handler gets a pointer that outlives the call
    // and KolmaLastError already agrees with it.
    lastError = message.toUtf8();
    if (errorHandler)
        errorHandler(lastError.constData());
}
} // namespace

KOLMA_EXPORT void DBSyncXE(std::intptr_t, std::intptr_t, const char* settings)
{
    guarded([&] { StationModule::instance().DBSyncXE(settings); });
}

KOLMA_EXPORT void SetEmpresa(double empresa)
{
    guarded([&] { StationModule::instance().SetEmpresa(empresa); });
}

KOLMA_EXPORT void Ex_F_ClassificacaoFinal(std::intptr_t, std::uint8_t modal)
{
    guarded([&] { StationModule::instance().Ex_F_ClassificacaoFinal(modal != 0); });
}

KOLMA_EXPORT void LibExit()
{
    guarded([] { StationModule::instance().LibExit(); });
}

KOLMA_EXPORT const char* KolmaLastError()
{
    return lastError.constData();
}

KOLMA_EXPORT void KolmaSetErrorHandler(KolmaErrorHandler handler)
{
    errorHandler = handler;
}

KOLMA_EXPORT const char* KolmaVerificarEstacao(const char* settings, int* falhas)
{
    // Static so the returned pointer stays valid after the return; cleared at once so a failed
    // call yields empty text, not the previous report.
    static QByteArray relatorio;
    relatorio.clear();
    int falharam = 0;
    guarded([&] {
        if (!QCoreApplication::instance())
            throw AppError(QStringLiteral("A verificação precisa do objeto de aplicação do Qt do programa."));
        const QList<VerificacaoEstacao::Resultado> r =
            VerificacaoEstacao(QString::fromLocal8Bit(settings ? settings : "")).executar();
        for (const VerificacaoEstacao::Resultado& x : r)
            falharam += x.ok ? 0 : 1;
        relatorio = VerificacaoEstacao::texto(r).toUtf8();
    });
    // A check that could not run to its end counts as one failure, so *falhas is not 0 after an
    // error.
    if (!lastError.isEmpty())
        falharam = 1;
    if (falhas)
        *falhas = falharam;
    return relatorio.constData();
}
