// Reader input without a device: packet splitting, identification text, the packet and
// command-code decisions and the keyboard reader's code collector.
#include "data/AppError.h"
#include "platform/PacketSplitter.h"
#include "station/input/IdentificationText.h"
#include "station/input/KeyboardCodeCollector.h"
#include "station/input/ReaderCommand.h"
#include "station/input/ReaderPacket.h"
#include "station/input/ReaderSettings.h"
#include "station/input/RegrasEntrada.h"
#include "support/StrictWarnings.h"

#include <QRandomGenerator>
#include <QTest>

using Format = IdentificationText::Format;

namespace {
const QString CR = QStringLiteral("\r");

QString repeat(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

// Feeds the chunks in order to one splitter, so text held back at the end of a chunk can be
// completed by the next one. The packets of all calls are joined into one list; which chunk
// completed a packet is not recorded.
QStringList feedAll(PacketSplitter& splitter, const QStringList& chunks)
{
    QStringList packets;
    for (const QString& chunk : chunks)
        packets << splitter.feed(chunk);
    return packets;
}

// Starts from the defaults of Screen and lets each name switch one field, so an empty list is the
// screen at rest. The names state the departure from the default: "manualDisabled" sets its field
// to false, "ageVisible" sets its field to true. An unknown name aborts the whole run, so a
// mistyped row cannot pass by testing the default screen.
ReaderCommand::Screen screenWith(const QStringList& changes)
{
    ReaderCommand::Screen s;
    for (const QString& change : changes) {
        if (change == u"manualDisabled")
            s.checkBoxManualEnabled = false;
        else if (change == u"etiquetaDisabled")
            s.checkBoxEtiquetaEnabled = false;
        else if (change == u"gravaDisabled")
            s.gravaEnabled = false;
        else if (change == u"especieNoFocus")
            s.especieListCanFocus = false;
        else if (change == u"especieShowing")
            s.especieListShowing = true;
        else if (change == u"autoOff")
            s.automaticMode = false;
        else if (change == u"ageVisible")
            s.agePanelVisible = true;
        else if (change == u"endereco")
            s.utilizaEndClassFinal = true;
        else if (change == u"crachaNoFocus")
            s.crachaCanFocus = false;
        else
            qFatal("unknown screen change %s", qPrintable(change));
    }
    return s;
}
} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once for each
// row defined there. The tests build their own splitter, collector or decision, so no state passes
// between rows and their order does not matter.
class TestReaderInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so one call
    // here covers them all.
    void init() { failOnUnexpectedWarnings(); }

    // The chunks are the pieces in which text arrives. The packets are what all those pieces
    // together must yield, in order and without start and stop texts.
    void splitter_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("packets");
        // Text after a stop already belongs to the next packet: 56 is held when the first chunk
        // ends and becomes 5678 once 78 and its CR arrive.
        QTest::newRow("no start text: every character counts")
            << "" << CR << QStringList{"1234\r56", "78\r"} << QStringList{"1234", "5678"};
        // The LF after the CR opens the next packet and yields nothing here because no stop
        // follows it. A device that sends CR LF therefore needs both characters as its stop text,
        // or each later packet would begin with an LF.
        QTest::newRow("LF is text, only CR ends")
            << "" << CR << QStringList{"12\n34\r\n"} << QStringList{"12\n34"};
        QTest::newRow("nothing between start and stop is no packet")
            << "" << CR << QStringList{"\r\r12\r"} << QStringList{"12"};
        // There are two chunks, not three: the first two literals have no comma between them and
        // are joined. They are written apart because a hex escape takes in all hex digits that
        // follow, so \x02 directly before 12 would be one escape. The text "more" lies between a
        // stop and the next start and is dropped.
        QTest::newRow("start text skips noise") << "\x02" << CR
                                                << QStringList{"noise\x02"
                                                               "12\rmore\x02",
                                                               "34\r"}
                                                << QStringList{"12", "34"};
        // The start text arrives as "<", "S" and ">", so a partial match has to survive two feeds
        // while the "ab" before it is dropped.
        QTest::newRow("start text split across arrivals")
            << "<S>" << CR << QStringList{"ab<", "S", ">12", "\r"} << QStringList{"12"};
        // After the first chunk the lone CR may be either text or half a stop, so 12 cannot be
        // given out until the LF arrives in the second chunk.
        QTest::newRow("stop text split across arrivals")
            << ""
            << "\r\n"
            << QStringList{"12\r", "\n34\r", "\n"} << QStringList{"12", "34"};
        // The limit counts the packet's own text: the stop text comes on top of the 1024
        // characters.
        QTest::newRow("1024 characters are a packet")
            << "" << CR << QStringList{repeat('A', 1024) + CR} << QStringList{repeat('A', 1024)};
        // Without a start text the stop is the one mark to resume at. The CR that ends the
        // overlong text is used up by the discard, and 1234 is then read whole.
        QTest::newRow("1025 characters are discarded up to their CR")
            << "" << CR << QStringList{repeat('A', 1025) + "\r1234\r"} << QStringList{"1234"};
        // The second arrival brings the text to 1400 characters and over the limit. The discarding
        // has to be remembered across feeds, otherwise the tail "B" would come out as a packet of
        // its own.
        QTest::newRow("overlong text over several arrivals")
            << "" << CR << QStringList{repeat('A', 700), repeat('A', 700), "B\r", "12\r"}
            << QStringList{"12"};
        // No CR stands between the 1100 characters and the second S, so the start text alone ends
        // the discard and 99 is kept. Waiting for the CR, as in the rows without a start text,
        // would lose it.
        QTest::newRow("with a start text, an overlong packet resyncs at the next start")
            << "S" << CR << QStringList{"S" + repeat('A', 1100) + "S99\r"} << QStringList{"99"};
        QTest::newRow("no stop yet: nothing") << "" << CR << QStringList{"1234"} << QStringList{};
    }
    // Runs each row twice, with the chunks as given and then cut into single characters, on two
    // separate splitters so that nothing held by the first can reach the second.
    void splitter()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, packets);
        PacketSplitter splitter;
        splitter.setStartText(start);
        splitter.setStopText(stop);
        QCOMPARE(feedAll(splitter, chunks), packets);

        // The same stream one character at a time gives the same packets.
        PacketSplitter slow;
        slow.setStartText(start);
        slow.setStopText(stop);
        QStringList single;
        // The view points at the loop variable, so it is valid for this one call. Whatever the
        // splitter holds for later has to be its own copy.
        for (const QChar c : chunks.join(QString()))
            single << slow.feed(QStringView(&c, 1));
        QCOMPARE(single, packets);
    }

    // Random streams of the characters that matter, cut at random places: the packets never
    // depend on the cuts, never hold the stop text, never exceed the limit, and the splitter
    // never holds more than the limit plus a stop text.
    void splitterIgnoresHowTheStreamIsCut_data()
    {
        // In the last row the stop text is the start text reversed, so partial matches overlap:
        // "aba" holds "ab" at its first character and "ba" at its second.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::newRow("CR") << "" << CR;
        QTest::newRow("STX..CR") << "\x02" << CR;
        QTest::newRow("two-character texts") << "ab"
                                             << "ba";
    }
    void splitterIgnoresHowTheStreamIsCut()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        // The fixed seed makes repeated runs of one build use the same streams, so a failing round
        // can be reproduced.
        QRandomGenerator random(20250315);
        // Start and stop characters are mixed evenly with plain text, which makes packets short
        // and frequent. For the last row the alphabet is "abba12ab", so six draws in eight give an
        // a or a b and both texts turn up often.
        const QString alphabet = start + stop + QStringLiteral("12ab");
        for (int round = 0; round < 200; ++round) {
            QString stream;
            const int length = int(random.bounded(3000));
            const int runs = int(random.bounded(4)); // long runs without stop texts reach the limit
            for (int i = 0; i < length; ++i)
                stream += alphabet.at(random.bounded(int(alphabet.size())));
            // The runs are 1000 to 1059 characters long, so with the random text around them they
            // land on both sides of the 1024 limit. A run of 1s holds no start or stop character
            // and cannot end itself. The upper bound of size plus one allows a run at the very end
            // and keeps the call valid for an empty stream.
            for (int r = 0; r < runs; ++r)
                stream.insert(random.bounded(int(stream.size()) + 1),
                              repeat('1', 1000 + int(random.bounded(60))));

            PacketSplitter whole;
            whole.setStartText(start);
            whole.setStopText(stop);
            // The uncut stream gives the reference for this round. It comes from the same class,
            // so the comparison proves independence from the cuts, and the checks at the end of
            // the round test the packets themselves.
            const QStringList expected = whole.feed(stream);

            PacketSplitter cut;
            cut.setStartText(start);
            cut.setStopText(stop);
            QStringList packets;
            for (qsizetype at = 0; at < stream.size();) {
                // Cuts are 1 to 40 characters long. At least one is taken so the loop moves on,
                // and the last cut may reach past the end, where mid returns just what is left.
                const qsizetype n = 1 + random.bounded(40);
                packets << cut.feed(QStringView(stream).mid(at, n));
                at += n;
                // Checked after each feed, not just at the end, because the held text could grow
                // in between. With a limit of 1024 and a one-character stop, a full packet waiting
                // for its stop holds 1024, just below 1025. A two-character stop may add its first
                // character, giving 1025 against 1026.
                QVERIFY(cut.heldSize() < PacketSplitter::MaxPacket + stop.size());
            }
            QCOMPARE(packets, expected);
            // At this point both lists are known to be equal, so checking the reference checks the
            // cut stream too.
            for (const QString& packet : expected) {
                QVERIFY(!packet.contains(stop));
                QVERIFY(!packet.isEmpty());
                QVERIFY(packet.size() <= PacketSplitter::MaxPacket);
            }
        }
    }

    // The method "C" is the badge-only format; "E" and the empty text are read as the label
    // format. Rows of kind Command leave the badge, date and half columns empty because the test
    // does not compare them.
    void packetDecision_data()
    {
        QTest::addColumn<QString>("packet");
        QTest::addColumn<QString>("metodo");
        QTest::addColumn<ReaderPacket::Kind>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("labelDate");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<ReaderPacket::QuickCode>("quick");
        QTest::addColumn<QString>("quickId");
        using K = ReaderPacket::Kind;
        using Q = ReaderPacket::QuickCode;
        // Label layout: four characters of badge, eight of date as day, month and year, then the
        // half. Here that is 1234, 15032025 and A.
        QTest::newRow("label, half A") << "123415032025A"
                                       << "E" << K::Badge << ""
                                       << "1234"
                                       << "15/03/2025"
                                       << "A" << Q::None << "";
        // Filtering comes before slicing. Dropping blanks, hyphen, dot and the control character
        // leaves 123415032025B, and the positions are counted in that text.
        QTest::newRow("label, half B, blanks and noise dropped") << " 1234-1503.2025 B\x03"
                                                                 << "" << K::Badge << ""
                                                                 << "1234"
                                                                 << "15/03/2025"
                                                                 << "B" << Q::None << "";
        // With no thirteenth character the label stands for both halves, written AB.
        QTest::newRow("label without half letter") << "123415032025"
                                                   << "" << K::Badge << ""
                                                   << "1234"
                                                   << "15/03/2025"
                                                   << "AB" << Q::None << "";
        // C is not among the kept characters, so the thirteenth one that counts is the 7. It is
        // neither A nor B and the result is both halves.
        QTest::newRow("label with another letter at 13") << "123415032025C7"
                                                         << "" << K::Badge << ""
                                                         << "1234"
                                                         << "15/03/2025"
                                                         << "AB" << Q::None << "";
        // The literal is broken after \xff and \x80 because the digits that follow would otherwise
        // be read as part of the escapes.
        QTest::newRow("Latin-1 characters dropped") << QString::fromLatin1("12\xe9\xff"
                                                                           "34\x80"
                                                                           "15032025A")
                                                    << "" << K::Badge << ""
                                                    << "1234"
                                                    << "15/03/2025"
                                                    << "A" << Q::None << "";
        // The kind depends on the first kept character. Here it is the A, not a digit, so the
        // packet is a command, and the command carries the whole packet rather than the filtered
        // text.
        QTest::newRow("XALTC keeps only A: command") << "XALTC"
                                                     << "" << K::Command << "XALTC"
                                                     << ""
                                                     << ""
                                                     << "" << Q::None << "";
        QTest::newRow("command upper-cased whole") << "xaltc"
                                                   << "" << K::Command << "XALTC"
                                                   << ""
                                                   << ""
                                                   << "" << Q::None << "";
        // The kept text starts with a digit, so the packet is a badge even though ReaderCommand
        // reads the same text as F9. Day, month and year are cut from nothing, which leaves just
        // the two slashes of the date.
        QTest::newRow("XF9 keeps only 9: a badge") << "XF9"
                                                   << "" << K::Badge << ""
                                                   << "9"
                                                   << "//"
                                                   << "AB" << Q::None << "";
        // When the filter leaves nothing, the packet counts as a command.
        QTest::newRow("no digits, no A or B: command") << "XYZ-*X"
                                                       << "" << K::Command << "XYZ-*X"
                                                       << ""
                                                       << ""
                                                       << "" << Q::None << "";
        // Digits further on do not matter: a leading A or B is enough to make it a command.
        QTest::newRow("first kept is a letter") << "B1234"
                                                << "" << K::Command << "B1234"
                                                << ""
                                                << ""
                                                << "" << Q::None << "";
        // An empty packet is no error here. It goes on as a command with empty text, which
        // ReaderCommand accepts too.
        QTest::newRow("empty packet") << ""
                                      << "" << K::Command << ""
                                      << ""
                                      << ""
                                      << "" << Q::None << "";
        // In the badge-only format the whole kept text is the badge. The date comes from the day
        // passed to decide, and both halves are assumed.
        QTest::newRow("badge only") << "0042"
                                    << "C" << K::Badge << ""
                                    << "0042"
                                    << "14/03/2025"
                                    << "AB" << Q::None << "";
        // An A inside a badge-only text stays part of the badge and does not select a half.
        QTest::newRow("badge only keeps A and B") << "12A3"
                                                  << "C" << K::Badge << ""
                                                  << "12A3"
                                                  << "14/03/2025"
                                                  << "AB" << Q::None << "";
        // The length is measured after filtering: the packet has six characters, but without the
        // hyphen there are five, so no quick code is recognised.
        QTest::newRow("five characters are no quick code") << "1-0012"
                                                           << "C" << K::Badge << ""
                                                           << "10012"
                                                           << "14/03/2025"
                                                           << "AB" << Q::None << "";
        // The last four characters of a quick code are its id, so 100012 gives 0012 with its
        // leading zeros. The badge is still filled with all six characters, so a caller has to
        // look at the quick code before treating the text as a badge.
        QTest::newRow("quick code species, six characters") << "100012"
                                                            << "C" << K::Badge << ""
                                                            << "100012"
                                                            << "14/03/2025"
                                                            << "AB" << Q::Especie << "0012";
        QTest::newRow("quick code cattle typification") << "2B0007"
                                                        << "C" << K::Badge << ""
                                                        << "2B0007"
                                                        << "14/03/2025"
                                                        << "AB" << Q::TipificacaoGado << "0007";
        QTest::newRow("quick code quality") << "3A0003"
                                            << "C" << K::Badge << ""
                                            << "3A0003"
                                            << "14/03/2025"
                                            << "AB" << Q::QualidadeCarcaca << "0003";
        QTest::newRow("quick code carcass typification") << "4B0003"
                                                         << "C" << K::Badge << ""
                                                         << "4B0003"
                                                         << "14/03/2025"
                                                         << "AB" << Q::TipificacaoCarcaca << "0003";
        // The id is cut out in the same way when it is all zeros, so 0000 is returned rather than
        // an empty text.
        QTest::newRow("quick code save") << "900000"
                                         << "C" << K::Badge << ""
                                         << "900000"
                                         << "14/03/2025"
                                         << "AB" << Q::Gravar << "0000";
        // An unknown kind leaves the id empty as well, and the text remains an ordinary badge.
        QTest::newRow("six characters of an unknown kind") << "500012"
                                                           << "C" << K::Badge << ""
                                                           << "500012"
                                                           << "14/03/2025"
                                                           << "AB" << Q::None << "";
        // The same text as in the species row, but quick codes do not apply in the label format.
        // It is sliced into badge 1000 and day 12, with month and year empty, hence "12//".
        QTest::newRow("six digits in label format are a badge of four") << "100012"
                                                                        << "" << K::Badge << ""
                                                                        << "1000"
                                                                        << "12//"
                                                                        << "AB" << Q::None << "";
    }
    void packetDecision()
    {
        QFETCH(QString, packet);
        QFETCH(QString, metodo);
        // The day passed in is 14/03/2025 while the labels carry 15/03/2025, so the expected date
        // shows whether it was read from the label or taken from this argument.
        const ReaderPacket decision =
            ReaderPacket::decide(packet, IdentificationText::format(metodo), QDate(2025, 3, 14));
        QTEST(decision.kind, "kind");
        QTEST(decision.command, "command");
        // The fields have a meaning for badges alone. The quick code below is compared for both
        // kinds, so a command has to report None and an empty id.
        if (decision.kind == ReaderPacket::Kind::Badge) {
            QTEST(decision.fields.badge, "badge");
            QTEST(decision.fields.labelDate, "labelDate");
            QTEST(decision.fields.banda, "banda");
        }
        QTEST(decision.quickCode, "quick");
        QTEST(decision.quickId, "quickId");
    }

    // Three outcomes are told apart: the expected day, another real date, and text that is no
    // date. The last includes dates with the right shape that do not exist.
    void labelDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<IdentificationText::DateCheck>("check");
        using D = IdentificationText::DateCheck;
        QTest::newRow("the slaughter day") << "15/03/2025" << D::Ok;
        QTest::newRow("the next day's station") << "14/03/2025" << D::OtherDay;
        QTest::newRow("another year") << "15/03/2024" << D::OtherDay;
        // This is the date text that a label with no more than its badge part produces, as in the
        // XF9 row of packetDecision.
        QTest::newRow("short label") << "//" << D::Invalid;
        QTest::newRow("no such day") << "30/02/2025" << D::Invalid;
        // The packet filter keeps A and B, so a letter can end up among the date digits of a
        // misread label.
        QTest::newRow("letter in the day") << "1A/03/2025" << D::Invalid;
        QTest::newRow("zeros") << "00/00/0000" << D::Invalid;
    }
    void labelDate()
    {
        QFETCH(QString, text);
        QTEST(IdentificationText::checkLabelDate(text, QDate(2025, 3, 15)), "check");
    }

    // The date hot key reads what the short date format "dd/mm/yyyy" reads; today is 15/03/2026.
    void typedSlaughterDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("date");
        const int nothing = int(RegrasEntrada::DataDigitada::Tipo::Nenhuma);
        const int valid = int(RegrasEntrada::DataDigitada::Tipo::Valida);
        const int invalid = int(RegrasEntrada::DataDigitada::Tipo::Invalida);
        QTest::newRow("two digits each") << "01/02/2024" << valid << QDate(2024, 2, 1);
        QTest::newRow("one-digit day and month") << "1/2/2024" << valid << QDate(2024, 2, 1);
        QTest::newRow("two-digit year") << "01/02/24" << valid << QDate(2024, 2, 1);
        QTest::newRow("one digit everywhere") << "1/2/4" << valid << QDate(2004, 2, 1);
        // Two-digit years fall in a window of a hundred years around today's year: for 2026 it
        // runs from 1976 to 2075. So 75 becomes 2075 and 76 becomes 1976, and the two rows hold
        // just for the fixed day this test passes.
        QTest::newRow("two-digit year, last of the window") << "31/12/75" << valid << QDate(2075, 12, 31);
        QTest::newRow("two-digit year, first of the window") << "1/1/76" << valid << QDate(1976, 1, 1);
        QTest::newRow("blanks around the parts") << " 29 / 2 / 2024 " << valid << QDate(2024, 2, 29);
        // The missing year is taken from the day passed in, not from the clock, which gives 2026
        // here.
        QTest::newRow("no year: this year") << "5/3" << valid << QDate(2026, 3, 5);
        // Blanks alone are reported apart from a bad date, so a caller can tell an empty entry
        // from a mistake.
        QTest::newRow("nothing typed") << "  " << nothing << QDate();
        QTest::newRow("no such day") << "31/02/2024" << invalid << QDate();
        // The year is expanded before the day is checked: 25 becomes 2025, which has no 29
        // February.
        QTest::newRow("not a leap year") << "29/2/25" << invalid << QDate();
        // Years of one, two or four digits are accepted; three digits are refused rather than read
        // as 24 or 2024.
        QTest::newRow("three-digit year") << "01/02/024" << invalid << QDate();
        QTest::newRow("year zero") << "01/02/0000" << invalid << QDate();
        QTest::newRow("other separator") << "01-02-2024" << invalid << QDate();
        QTest::newRow("trailing text") << "01/02/2024x" << invalid << QDate();
        // Day and month are not swapped to rescue the text: 13 stands in the month's place and is
        // refused.
        QTest::newRow("month first") << "2/13/2024" << invalid << QDate();
        QTest::newRow("day only") << "12" << invalid << QDate();
    }
    void typedSlaughterDate()
    {
        QFETCH(QString, text);
        const RegrasEntrada::DataDigitada read = RegrasEntrada::lerDataDigitada(text, QDate(2026, 3, 15));
        QTEST(int(read.tipo), "kind");
        QTEST(read.data, "date");
    }

    // The typed path: the 11-character rule, then the key written with four digits.
    void typedBadge_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("metodo");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("banda");
        // A leading zero makes the 11 characters 012315032025, which slices into badge 0123 and
        // date 15032025. Without it the badge would be 1231 and the date would be shifted by one.
        QTest::newRow("11 characters: badge 123 + date") << "12315032025"
                                                         << ""
                                                         << "0123"
                                                         << "AB";
        QTest::newRow("12 characters stay as typed") << "012315032025"
                                                     << ""
                                                     << "0123"
                                                     << "AB";
        QTest::newRow("with half B") << "123415032025B"
                                     << ""
                                     << "1234"
                                     << "B";
        // The rule looks at the length alone. The text becomes 01231503202B, whose B is the last
        // character of the date and not a thirteenth one, so the result is both halves and not B.
        QTest::newRow("11 characters with the half: 0 then the badge") << "1231503202B"
                                                                       << ""
                                                                       << "0123"
                                                                       << "AB";
        // Two characters are far from the 11-character rule, so the badge is read as 12 and
        // lookupKey pads it to 0012.
        QTest::newRow("short badge padded") << "12"
                                            << ""
                                            << "0012"
                                            << "AB";
        QTest::newRow("surrounding blanks") << "  0042  "
                                            << ""
                                            << "0042"
                                            << "AB";
        // The badge-only format does not go through a number: the key keeps all five characters,
        // where the four-digit form would be 0123.
        QTest::newRow("badge only: as typed, trimmed") << " 00123 "
                                                       << "C"
                                                       << "00123"
                                                       << "AB";
    }
    void typedBadge()
    {
        QFETCH(QString, typed);
        QFETCH(QString, metodo);
        const Format format = IdentificationText::format(metodo);
        // The text goes through typedEntry before read, because the 11-character rule belongs to
        // typed text and has to be applied before the slicing.
        const auto fields =
            IdentificationText::read(IdentificationText::typedEntry(typed), format, QDate(2025, 3, 15));
        QTEST(IdentificationText::lookupKey(fields.badge, format), "key");
        QTEST(fields.banda, "banda");
    }

    // In the label format lookupKey turns the badge into a number, so letters raise an AppError
    // instead of giving a key that finds nothing. The message is compared whole, including the
    // rejected text in quotes.
    void typedBadgeNotANumber()
    {
        try {
            IdentificationText::lookupKey(QStringLiteral("AB12"), Format::LabelBarcode);
            QFAIL("no error");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), QStringLiteral("'AB12' não é um valor inteiro válido"));
        }
    }

    // A decision has an action and a step with its text, and the two are independent: XF512 has
    // both, XF12-B has just a step. An F-key whose control is unavailable gives no action and its
    // code falls through to the value search.
    void commandCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("screen");
        QTest::addColumn<ReaderCommand::Action>("action");
        QTest::addColumn<ReaderCommand::Step>("step");
        QTest::addColumn<QString>("text");
        using A = ReaderCommand::Action;
        using S = ReaderCommand::Step;
        const QStringList rest;
        // The action does not use up the code: without its X, "ALTC" is still handed to the value
        // search. The F2, F4 and F9 rows behave alike, while the list keys take their own name off
        // the text.
        QTest::newRow("XALTC: Configurar") << "XALTC" << rest << A::Configurar << S::ValueSearch << "ALTC";
        QTest::newRow("XALTU") << "XALTU" << rest << A::UltimaEtiqueta << S::ValueSearch << "ALTU";
        QTest::newRow("XALTB") << "XALTB" << rest << A::EtiquetaBranco << S::ValueSearch << "ALTB";
        QTest::newRow("XALTV") << "XALTV" << rest << A::SegundaVia << S::ValueSearch << "ALTV";
        // The first character is skipped without being looked at, but just an X is removed from
        // the text, so the asterisk remains.
        QTest::newRow("position 1 not examined")
            << "*ALTV" << rest << A::SegundaVia << S::ValueSearch << "*ALTV";
        QTest::newRow("F2") << "XF2" << rest << A::AlternarManual << S::ValueSearch << "F2";
        // Disabling the box removes the action alone. The text handed to the search is the same as
        // in the row before.
        QTest::newRow("F2, box disabled")
            << "XF2" << QStringList{"manualDisabled"} << A::None << S::ValueSearch << "F2";
        QTest::newRow("F4") << "XF4" << rest << A::AlternarAutomatico << S::ValueSearch << "F4";
        QTest::newRow("F4, box disabled")
            << "XF4" << QStringList{"etiquetaDisabled"} << A::None << S::ValueSearch << "F4";
        QTest::newRow("F9") << "XF9" << rest << A::GravarImprimir << S::ValueSearch << "F9";
        QTest::newRow("F9, button disabled")
            << "XF9" << QStringList{"gravaDisabled"} << A::None << S::ValueSearch << "F9";
        // F5 is a prefix and what follows it is the value to search for in the list.
        QTest::newRow("XF5 then 12") << "XF512" << rest << A::ListaEspecie << S::ValueSearch << "12";
        QTest::newRow("lower case") << "xf512" << rest << A::ListaEspecie << S::ValueSearch << "12";
        QTest::newRow("F5, list showing, automatic on")
            << "XF512" << QStringList{"especieShowing"} << A::ListaEspecie << S::ValueSearch << "12";
        // Both conditions are needed for this case. The rows around it, with just one of them
        // changed, search for 12; here the prefix stays and F512 is searched, although the list
        // action is still given.
        QTest::newRow("F5, list showing, automatic off: whole code searched")
            << "XF512" << QStringList{"especieShowing", "autoOff"} << A::ListaEspecie << S::ValueSearch
            << "F512";
        QTest::newRow("F5, list closed, automatic off")
            << "XF512" << QStringList{"autoOff"} << A::ListaEspecie << S::ValueSearch << "12";
        // Without the focus the list is not opened and the prefix is not taken off, unlike the
        // case above where the action remains.
        QTest::newRow("F5, list cannot take the focus")
            << "XF512" << QStringList{"especieNoFocus"} << A::None << S::ValueSearch << "F512";
        // X is removed anywhere in the value, not just at the front of the code: X7 after the
        // prefix becomes 7.
        QTest::newRow("F6, X removed from the value")
            << "XF6X7" << rest << A::ListaDestino << S::ValueSearch << "7";
        // A list key without a value is still an action, followed by a search for empty text.
        QTest::newRow("F7 without value") << "XF7" << rest << A::ListaTipificacao << S::ValueSearch << "";
        QTest::newRow("F8") << "XF83" << rest << A::ListaQualidade << S::ValueSearch << "3";
        // The value is text and not a number, so 05 keeps its zero.
        QTest::newRow("F10, age panel visible")
            << "XF1005" << QStringList{"ageVisible"} << A::ListaIdade << S::ValueSearch << "05";
        QTest::newRow("F10, age panel hidden") << "XF1005" << rest << A::None << S::ValueSearch << "F1005";
        QTest::newRow("F11, addressing on")
            << "XF11007" << QStringList{"endereco"} << A::ListaEndereco << S::ValueSearch << "007";
        QTest::newRow("F11, addressing off") << "XF11007" << rest << A::None << S::ValueSearch << "F11007";
        QTest::newRow("XF12-AB") << "XF12-AB" << rest << A::None << S::SelecionarBanda << "AB";
        QTest::newRow("XF12-B") << "XF12-B" << rest << A::None << S::SelecionarBanda << "B";
        // Apart from exactly AB and B, the text after XF12 selects half A. The next two rows show
        // this for BA and for no text at all.
        QTest::newRow("XF12-Z selects A") << "XF12-Z" << rest << A::None << S::SelecionarBanda << "A";
        QTest::newRow("XF12-BA selects A") << "XF12-BA" << rest << A::None << S::SelecionarBanda << "A";
        QTest::newRow("XF12 alone selects A") << "XF12" << rest << A::None << S::SelecionarBanda << "A";
        QTest::newRow("deletion mode on")
            << "XF12-EX" << rest << A::None << S::AtivarExclusaoOcorrencia << "";
        // Blanks are removed before this comparison but not before the one that switches deletion
        // mode off. With one trailing blank, XF12-C-EX no longer matches and ends up selecting
        // half A, as the row further down shows.
        QTest::newRow("deletion mode on, blanks ignored")
            << "X F12 -EX " << rest << A::None << S::AtivarExclusaoOcorrencia << "";
        QTest::newRow("deletion mode off")
            << "XF12-C-EX" << rest << A::None << S::DesativarExclusaoOcorrencia << "";
        QTest::newRow("deletion mode off must be exact")
            << "XF12-C-EX " << rest << A::None << S::SelecionarBanda << "A";
        // Counted from 1, the prefix XALT+F12- fills positions 1 to 9. The rest is "0 12 ", and
        // with its blanks removed the code is 012.
        QTest::newRow("occurrence code from position 10")
            << "XALT+F12-0 12 " << rest << A::None << S::SelecionarOcorrencia << "012";
        QTest::newRow("F3") << "XF3" << rest << A::None << S::FocarCracha << "";
        // When the badge field cannot take the focus, the code is treated like an unknown one and
        // F3 goes to the value search.
        QTest::newRow("F3, badge field cannot take the focus")
            << "XF3" << QStringList{"crachaNoFocus"} << A::None << S::ValueSearch << "F3";
        // Both X characters, the CR and the LF are removed, which leaves Q12.
        QTest::newRow("unknown: X and line breaks removed")
            << "XQX1\r\n2" << rest << A::None << S::ValueSearch << "Q12";
        QTest::newRow("empty") << "" << rest << A::None << S::ValueSearch << "";
    }
    void commandCode()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, screen);
        // The screen is passed in as plain values, so decide can be tested without a window and
        // its result depends on the code and these flags.
        const ReaderCommand command = ReaderCommand::decide(code, screenWith(screen));
        QTEST(command.action, "action");
        QTEST(command.step, "step");
        QTEST(command.text, "text");
    }

    // Typed keys -> n (not consumed), c (consumed), r (code ready, then taken).
    void keyboardCodes_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("results");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("XF5 then 12") << "XF512\r"
                                     << "cccccr" << QStringList{"XF512"};
        QTest::newRow("lower-case x starts, code upper-cased") << "xf12-ab\r"
                                                               << "cccccccr" << QStringList{"XF12-AB"};
        // Outside a code even Enter is not consumed, so ordinary typing reaches the field that has
        // the focus.
        QTest::newRow("digits and Enter pass while no code") << "12\r"
                                                             << "nnn" << QStringList{};
        // The X begins a code wherever it is typed, and the 1 before it has already passed
        // through. After the Enter the collector is idle again, so the 3 passes as well.
        QTest::newRow("a code starts mid-text") << "1X2\r3"
                                                << "ncc"
                                                   "rn"
                                                << QStringList{"X2"};
        // The first x opens the code; a second one neither restarts it nor is dropped.
        QTest::newRow("x inside a code is text") << "XxF\r"
                                                 << "cccr" << QStringList{"XXF"};
        QTest::newRow("two codes") << "XA\rXF3\r"
                                   << "ccr"
                                      "cccr"
                                   << QStringList{"XA", "XF3"};
        // There is no minimum length: the X alone makes a complete code.
        QTest::newRow("Enter alone completes X") << "X\r"
                                                 << "cr" << QStringList{"X"};
    }
    void keyboardCodes()
    {
        QFETCH(QString, keys);
        KeyboardCodeCollector collector;
        QString results;
        QStringList codes;
        for (const QChar key : keys) {
            switch (collector.feed(key)) {
            case KeyboardCodeCollector::Result::NotConsumed:
                results += QLatin1Char('n');
                break;
            case KeyboardCodeCollector::Result::Consumed:
                results += QLatin1Char('c');
                break;
            case KeyboardCodeCollector::Result::CodeReady:
                results += QLatin1Char('r');
                // The code is taken before the next key is fed. After that the collector must be
                // idle, which lets the second of two codes start empty.
                codes << collector.takeCode();
                QVERIFY(!collector.collecting());
                break;
            }
        }
        QTEST(results, "results");
        QTEST(codes, "codes");
    }

    // The keyboard path end to end: the code the collector gives is decided like a packet's.
    void keyboardCodeToCommand()
    {
        KeyboardCodeCollector collector;
        for (const QChar key : QStringLiteral("XF512"))
            QCOMPARE(collector.feed(key), KeyboardCodeCollector::Result::Consumed);
        QCOMPARE(collector.feed(QLatin1Char('\r')), KeyboardCodeCollector::Result::CodeReady);
        // The collector leaves the X at the front, and decide relies on that because it skips the
        // first character. The empty braces give the default screen, on which the species list can
        // take the focus.
        const ReaderCommand command = ReaderCommand::decide(collector.takeCode(), {});
        QCOMPARE(command.action, ReaderCommand::Action::ListaEspecie);
        QCOMPARE(command.step, ReaderCommand::Step::ValueSearch);
        QCOMPARE(command.text, QStringLiteral("12"));
    }

    // Each text is read by both functions, so a row also checks the fallback of the one it is not
    // meant for: ppEspaco for parity and cfNenhum for flow control.
    void parityAndFlowText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TParidadePeriferico>("parity");
        QTest::addColumn<TControleFluxo>("flow");
        using P = TParidadePeriferico;
        using F = TControleFluxo;
        QTest::newRow("none") << "NENHUM" << P::ppNenhum << F::cfNenhum;
        QTest::newRow("lower case") << "par" << P::ppPar << F::cfNenhum;
        // Matching this needs í to be upper-cased to Í, which plain ASCII case conversion would
        // not do.
        QTest::newRow("odd with accent, lower case") << "ímpar" << P::ppImpar << F::cfNenhum;
        // The accent is part of the word: without it the text is unknown and becomes the fallback
        // ppEspaco, not ppImpar.
        QTest::newRow("odd without accent is space") << "IMPAR" << P::ppEspaco << F::cfNenhum;
        QTest::newRow("mark") << "Marca" << P::ppMarca << F::cfNenhum;
        // Empty text means ppEspaco and not ppNenhum, so no parity has to be written out as
        // NENHUM.
        QTest::newRow("empty") << "" << P::ppEspaco << F::cfNenhum;
        QTest::newRow("hardware") << "HARDWARE" << P::ppEspaco << F::cfHardware;
        QTest::newRow("software") << "software" << P::ppEspaco << F::cfSoftware;
    }
    void parityAndFlowText()
    {
        QFETCH(QString, text);
        QTEST(ReaderSettings::paridadeDoTexto(text), "parity");
        QTEST(ReaderSettings::controleFluxoDoTexto(text), "flow");
    }
};

// Runs with a core application and no window system, which is enough since no test creates a
// widget. The moc include below is needed because a class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(TestReaderInput)
#include "tst_readerinput.moc"
