// Fuzz target: arbitrary reader bytes through the packet splitter (cut into arrivals at
// arbitrary places), each packet through the packet decision and, when it is a command, the
// command-code decision; the same bytes as a keyboard reader's keys and as a typed badge.
// Besides crashes and sanitizer reports it stops on a broken invariant.
//
// The test suite runs it for a few seconds (ctest -R reader_fuzz). A longer run, from the
// build folder:
//   tests/fuzz/reader_fuzz -max_total_time=1800 -jobs=4 -workers=4 tests/fuzz/corpus \
//       ../tests/fuzz/seeds
// A crash is saved as crash-<hash> in the working folder; rerun it with
//   tests/fuzz/reader_fuzz crash-<hash>
#include "data/AppError.h"
#include "platform/PacketSplitter.h"
#include "station/input/IdentificationText.h"
#include "station/input/KeyboardCodeCollector.h"
#include "station/input/ReaderCommand.h"
#include "station/input/ReaderPacket.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "broken invariant: %s (line %d)\n", #condition, __LINE__);                  \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

bool onlyKept(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('A') ||
              c == QLatin1Char('B')))
            return false;
    }
    return true;
}

void checkCommand(const QString& code, const ReaderCommand::Screen& screen)
{
    const ReaderCommand command = ReaderCommand::decide(code, screen);
    switch (command.step) {
    case ReaderCommand::Step::ValueSearch:
        CHECK(!command.text.contains(QLatin1Char('X')) && !command.text.contains(QLatin1Char('\r')) &&
              !command.text.contains(QLatin1Char('\n')));
        break;
    case ReaderCommand::Step::SelecionarBanda:
        CHECK(command.text == u"A" || command.text == u"B" || command.text == u"AB");
        break;
    case ReaderCommand::Step::SelecionarOcorrencia:
        CHECK(!command.text.contains(QLatin1Char(' ')));
        break;
    default:
        CHECK(command.text.isEmpty());
        break;
    }
}

void checkPacket(const QString& packet, IdentificationText::Format format,
                 const ReaderCommand::Screen& screen)
{
    const ReaderPacket decision = ReaderPacket::decide(packet, format, QDate(2025, 3, 15));
    CHECK(onlyKept(decision.kept));
    if (decision.kind == ReaderPacket::Kind::Command) {
        CHECK(decision.command == packet.toUpper());
        checkCommand(decision.command, screen);
        return;
    }
    CHECK(decision.kind == ReaderPacket::Kind::Badge);
    CHECK(!decision.fields.badge.isEmpty() && decision.fields.badge.at(0).isDigit());
    CHECK(decision.fields.banda == u"A" || decision.fields.banda == u"B" || decision.fields.banda == u"AB");
    CHECK((decision.quickCode == ReaderPacket::QuickCode::None) == decision.quickId.isEmpty());
    IdentificationText::checkLabelDate(decision.fields.labelDate, QDate(2025, 3, 15));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Two leading bytes choose the texts, the format and the screen facts.
    const unsigned flags = data[0] | (unsigned(data[1]) << 8);
    static const char* const starts[] = {"", "\x02", "ab", "X"};
    static const char* const stops[] = {"\r", "\r", "\r\n", "ba"};
    const QString start = QString::fromLatin1(starts[flags & 3]);
    const QString stop = QString::fromLatin1(stops[(flags >> 2) & 3]);
    const auto format =
        (flags & 0x10) ? IdentificationText::Format::BadgeOnly : IdentificationText::Format::LabelBarcode;
    ReaderCommand::Screen screen;
    screen.checkBoxManualEnabled = flags & 0x20;
    screen.checkBoxEtiquetaEnabled = flags & 0x40;
    screen.gravaEnabled = flags & 0x80;
    screen.especieListCanFocus = flags & 0x100;
    screen.especieListShowing = flags & 0x200;
    screen.automaticMode = flags & 0x400;
    screen.agePanelVisible = flags & 0x800;
    screen.utilizaEndClassFinal = flags & 0x1000;
    screen.crachaCanFocus = flags & 0x2000;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));

    PacketSplitter whole;
    whole.setStartText(start);
    whole.setStopText(stop);
    const QStringList expected = whole.feed(text);

    // The same stream in arrivals of 1 to 64 characters, cut where a simple generator says.
    PacketSplitter cut;
    cut.setStartText(start);
    cut.setStopText(stop);
    QStringList packets;
    uint32_t state = flags * 2654435761u + 1;
    for (qsizetype at = 0; at < text.size();) {
        state = state * 1664525u + 1013904223u;
        const qsizetype n = 1 + qsizetype((state >> 16) % 64);
        packets << cut.feed(QStringView(text).mid(at, n));
        at += n;
        CHECK(cut.heldSize() < PacketSplitter::MaxPacket + stop.size());
    }
    CHECK(packets == expected);
    for (const QString& packet : packets) {
        CHECK(!packet.isEmpty() && packet.size() <= PacketSplitter::MaxPacket && !packet.contains(stop));
        checkPacket(packet, format, screen);
    }

    // The bytes as a packet and as a command code of their own.
    checkPacket(text, format, screen);
    checkCommand(text, screen);

    // As keys of a keyboard reader.
    KeyboardCodeCollector collector;
    for (const QChar key : text) {
        if (collector.feed(key) == KeyboardCodeCollector::Result::CodeReady) {
            const QString code = collector.takeCode();
            CHECK(code.startsWith(QLatin1Char('X')) && !code.contains(QLatin1Char('\r')));
            checkCommand(code, screen);
        }
        CHECK(collector.collecting() == collector.code().startsWith(QLatin1Char('X'), Qt::CaseInsensitive));
    }

    // As a typed badge.
    const auto fields =
        IdentificationText::read(IdentificationText::typedEntry(text), format, QDate(2025, 3, 15));
    try {
        const QString key = IdentificationText::lookupKey(fields.badge, format);
        if (format == IdentificationText::Format::LabelBarcode)
            CHECK(key.size() >= 4);
    } catch (const AppError&) {
        CHECK(format == IdentificationText::Format::LabelBarcode);
    }
    return 0;
}
