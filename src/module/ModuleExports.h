#pragma once

#include <cstdint>

// The library's C interface. The host finds these by name. Errors never cross as exceptions:
// a failing call stores its message, which KolmaLastError returns and the registered handler gets.
#define KOLMA_EXPORT extern "C" __attribute__((visibility("default")))

using KolmaErrorHandler = void (*)(const char* utf8Message);

KOLMA_EXPORT void DBSyncXE(std::intptr_t, std::intptr_t, const char* settings);
KOLMA_EXPORT void SetEmpresa(double empresa);
KOLMA_EXPORT void Ex_F_ClassificacaoFinal(std::intptr_t, std::uint8_t modal);
KOLMA_EXPORT void LibExit();
// Message of the last call's failure in UTF-8, or empty text when it succeeded.
KOLMA_EXPORT const char* KolmaLastError();
KOLMA_EXPORT void KolmaSetErrorHandler(KolmaErrorHandler handler);
// Checks what the station needs without opening it and without a display, as the station would
// connect with these settings: one line a check in UTF-8 ("ok" or "falha", what, and the fix),
// valid until the next call. *falhas gets the number of failed checks. Needs the host's Qt
// application object (a QCoreApplication does); without one the call fails (KolmaLastError).
KOLMA_EXPORT const char* KolmaVerificarEstacao(const char* settings, int* falhas);
