#pragma once

#include "station/input/IdentificationText.h"

#include <QDate>
#include <QString>

// What one packet of the serial reader is (ProcessarPacoteLeitor), decided on the text alone.
// The station then acts on it:
//  - Command: ExecutarComando(command) (see ReaderCommand).
//  - Badge: when the badge field has the focus: put `kept` into the field, vBanda = fields.banda,
//    look the record up with fields.badge, then check fields.labelDate against the slaughter
//    date (IdentificationText::checkLabelDate; "Data inválida" / "Data da Etiqueta Inválida: "
//    + labelDate), then not found / edit / save as the automatic mode says. Unless one of those
//    steps stopped, or when the badge field did not have the focus: a quick code (below) is
//    applied; and in every case the record's query text is cleared.
//  - Nothing: the badge is empty; only the record's query text is cleared.
struct ReaderPacket {
    enum class Kind { Nothing, Command, Badge };
    // Six-character badge (badge-only format): the item named by position 1, id at 3-6.
    enum class QuickCode { None, Especie, TipificacaoGado, QualidadeCarcaca, TipificacaoCarcaca, Gravar };

    Kind kind = Kind::Nothing;
    QString command;                   // Command: the whole packet in upper case
    QString kept;                      // digits, "A" and "B" of the packet, in order
    IdentificationText::Fields fields; // Badge
    QuickCode quickCode = QuickCode::None;
    QString quickId; // positions 3-6 of a quick code

    // The packet, the station's identification format and its slaughter date (the label date
    // of the badge-only format).
    static ReaderPacket decide(const QString& packet, IdentificationText::Format format,
                               const QDate& slaughterDate);

    // Only the characters 0-9, "A" and "B".
    static QString keep(const QString& packet);
};
