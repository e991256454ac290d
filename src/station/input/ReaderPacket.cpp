/*
 * Filters a packet to digits, "A" and "B", then lets the first kept character choose between a
 * command and an identification whose fields are read from the kept text. Each step fills one
 * local decision, so an early return hands back the defaults for whatever was not reached.
 */
#include "station/input/ReaderPacket.h"

QString ReaderPacket::keep(const QString& packet)
{
    QString kept;
    for (const QChar c : packet) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('A') ||
            c == QLatin1Char('B'))
            kept += c;
    }
    return kept;
}

ReaderPacket ReaderPacket::decide(const QString& packet, IdentificationText::Format format,
                                  const QDate& slaughterDate)
{
    ReaderPacket decision;
    decision.kept = keep(packet);
    // A kept text that begins with a letter is a command too: "ALTB" keeps "AB" and leaves as the
    // command "ALTB".
    if (decision.kept.isEmpty() || !decision.kept.at(0).isDigit()) {
        decision.kind = Kind::Command;
        decision.command = packet.toUpper();
        return decision;
    }
    decision.fields = IdentificationText::read(decision.kept, format, slaughterDate);
    if (decision.fields.badge.isEmpty())
        return decision;
    decision.kind = Kind::Badge;
    const QString& badge = decision.fields.badge;
    // Position 2 is not examined: "120034" gives Especie with quickId "0034".
    if (badge.size() == 6) {
        switch (badge.at(0).unicode()) {
        case '1':
            decision.quickCode = QuickCode::Especie;
            break;
        case '2':
            decision.quickCode = QuickCode::TipificacaoGado;
            break;
        case '3':
            decision.quickCode = QuickCode::QualidadeCarcaca;
            break;
        case '4':
            decision.quickCode = QuickCode::TipificacaoCarcaca;
            break;
        case '9':
            decision.quickCode = QuickCode::Gravar;
            break;
        default:
            break;
        }
        if (decision.quickCode != QuickCode::None)
            decision.quickId = badge.mid(2, 4);
    }
    return decision;
}
