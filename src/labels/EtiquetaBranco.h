#pragma once

#include <QString>

class Connection;
class PrinterPorts;
class ProgressoEtiquetas;

// Blank labels: the layout dialog's checks of a layout number, and the labels of a layout printed
// with no carcass (the data query run with null parameters), on one port, never registered on a
// slaughter record.
class EtiquetaBranco {
public:
    struct Layout {
        bool valido = true;
        QString descricao; // "-" when none
        QString mensagem;  // the error box's text when not valid
    };
    // Empty or 0: valid, with a dash. Missing or inactive: its message.
    static Layout validarLayout(Connection& conexao, const QString& numero);
    // The description shown when the dialog opens: DESCRICAO of an active layout, else empty.
    static QString descricaoAtiva(Connection& conexao, int layout);

    // Throws AppError; the line writer is closed whatever happens.
    static void ImprimirEtiquetaBranco(Connection& conexao, PrinterPorts& portas,
                                       ProgressoEtiquetas* progresso, int layout, const QString& porta,
                                       int copias, int esperaMs = 1500);
};
