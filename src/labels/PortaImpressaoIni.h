#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// PORT.INI of the working folder: the port the operator chose for the label graphics, as the one
// line "[PORTA] " + port (no line end).
class PortaImpressaoIni {
public:
    // The ports the port-choice dialog offers.
    static QStringList portas();
    static QString arquivo();
    // The port from the eighth character of the first line on, trimmed; nullopt without a file.
    static std::optional<QString> ler();
    // Replaces the file. Throws AppError when it cannot be written.
    static void gravar(const QString& porta);
};
