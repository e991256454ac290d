#pragma once

#include <QString>

// A dialog that takes a label read by the station's reader while it is open: the station hands
// the read to it rather than holding it for the classification until the dialog closes.
class DialogoLeitura {
public:
    virtual ~DialogoLeitura() = default;
    // The packet as read; false when it is nothing this dialog takes (the station holds it).
    virtual bool receberLeitura(const QString& leitura) = 0;

protected:
    DialogoLeitura() = default;
    DialogoLeitura(const DialogoLeitura&) = default;
    DialogoLeitura& operator=(const DialogoLeitura&) = default;
};
