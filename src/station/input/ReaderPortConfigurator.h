#pragma once

#include "platform/SerialSettings.h"
#include "station/input/ReaderSettings.h"

#include <QString>

class ReaderPort;

// Set-up of the serial reader port (ConfigurarPortaLeitor) and its settings file PORT.INI,
// section ComPortLeitor, in the configuration folder. Shows nothing: a warning for the operator
// comes back in the result.
class ReaderPortConfigurator {
public:
    struct Result {
        bool ok = false;
        // When not empty: show it in a warning box with the caption captionAdvertencia().
        QString warning;
    };

    // PORT.INI lives in configurationFolder (created when missing).
    explicit ReaderPortConfigurator(const QString& configurationFolder = pastaConfiguracao());

    // "kolma/VORPELIN" in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config),
    // created when missing.
    static QString pastaConfiguracao();
    QString portIniPath() const;

    static QString captionAdvertencia();
    static QString mensagemPortaIndisponivel(const QString& portName);

    // Closes the port when open (storing its settings first), takes the settings from the
    // workstation's row or, without a row, from PORT.INI, checks the port and opens it.
    Result configurarPortaLeitor(ReaderPort& port, const ReaderSettings& parametros) const;

    // When the station closes: closes the port and stores its settings.
    void fecharLeitor(ReaderPort& port) const;

    // The row's values over current: rates, data bits and stop bits outside the known values
    // keep or replace them as the rules say.
    static SerialSettings aplicarParametros(SerialSettings current, const ReaderSettings& parametros);

    // PORT.INI: the settings it holds, each missing or unreadable key keeping current's value.
    SerialSettings carregarPortIni(const SerialSettings& current) const;
    bool armazenarPortIni(const SerialSettings& settings) const;

private:
    QString m_folder;
};
