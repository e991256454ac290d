#pragma once

#include <QString>

// What the station's rules need from the screen in the middle of a step: the few questions and
// messages they show. The station screen implements it with its message dialog; tests may use a
// recording stand-in.
class StationUi {
public:
    virtual ~StationUi() = default;
    // Asks for a printer port from the port list; returns the port shown when it closed.
    virtual QString perguntarPorta(const QString& texto) = 0;
    // Notice: closes by itself after 2.8 s unless the operator closes it first.
    virtual void aviso(const QString& texto, int tamanhoFonte = 0) = 0;
    // Fixed notice: waits for OK.
    virtual void avisoFixo(const QString& texto, int tamanhoFonte = 0) = 0;
};
