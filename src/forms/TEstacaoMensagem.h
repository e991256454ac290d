#pragma once

#include <QString>

class QTimer;

// What a window lends to the message dialogs it owns (the station implements it): its Timer2,
// which a notice starts and an alert stops, and its field porta, which OK sets from the port
// list. The dialog finds it on its owner or the owner's ancestors; without one, notices wait for
// the operator and the chosen port is only returned to the caller.
class TEstacaoMensagem {
public:
    virtual ~TEstacaoMensagem() = default;
    // The auto-close timer (2800 ms); its tick handler calls TF_Mensagem7::Timer2Tick.
    virtual QTimer* Timer2() = 0;
    virtual void DefinirPorta(const QString& porta) = 0;
};
