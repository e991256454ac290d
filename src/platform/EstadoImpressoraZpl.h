#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The answer of a ZPL printer to the host status query (~HS): three <STX>...<ETX> strings of
// comma-separated flags. Only what makes a label get lost is read: paper out and pause (string 1),
// head open and ribbon out (string 2).
class EstadoImpressoraZpl {
public:
    static QByteArray consulta() { return QByteArrayLiteral("~HS\r\n"); }

    // True once the answer holds its first two strings.
    static bool completa(const QByteArray& resposta);
    // The operator's text for a printer that cannot print; empty when it can. nullopt when the
    // answer is not a status answer.
    static std::optional<QString> problema(const QByteArray& resposta);
};
