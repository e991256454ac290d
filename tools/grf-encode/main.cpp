// Encodes a picture as a ZPL graphic download (~DG, hexadecimal), the text a GRF file of a
// graphics package holds: dark pixels (luminance below half) print, transparent ones do not.
// The graphic goes to the printer's flash memory (E:), where it survives power cycles, unless
// the name gives another device ("R:LOGO.GRF" for memory lost at the next power cycle).
//
//   kolma-grf-encode share/labels/logo-kolma.png LOGO.GRF > logo.grf
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <cstring>

namespace {
const char kUso[] = "Usage: kolma-grf-encode IMAGE [DEVICE:]NAME.GRF\n"
                    "Encodes a picture as a label graphic download (~DG) for a ZPL printer and writes it\n"
                    "to standard output: dark pixels print, transparent ones do not. The graphic goes to\n"
                    "the printer's flash memory (E:) unless NAME gives another device (R:LOGO.GRF).\n"
                    "\n"
                    "Options:\n"
                    "  --help       this text\n"
                    "  --version    the version\n"
                    "\n"
                    "Exit codes: 0 written, 1 the picture cannot be read, 2 bad arguments.\n";
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUso, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("kolma-grf-encode " KOLMA_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUso, stderr);
        return 2;
    }
    // Pictures need no window system: image plugins are found through the application object
    // alone, and no platform plugin is started.
    QCoreApplication app(argc, argv);
    const QImage imagem = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (imagem.isNull()) {
        std::fprintf(stderr, "kolma-grf-encode: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray nome = QByteArray(argv[2]).toUpper();
    if (!nome.contains(':'))
        nome.prepend("E:");
    const int porLinha = (imagem.width() + 7) / 8;
    QByteArray dados;
    dados.reserve(qsizetype(porLinha) * imagem.height());
    for (int y = 0; y < imagem.height(); ++y) {
        for (int b = 0; b < porLinha; ++b) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = b * 8 + bit;
                if (x >= imagem.width())
                    continue;
                const QRgb p = imagem.pixel(x, y);
                if (qAlpha(p) >= 128 && qGray(p) < 128)
                    byte |= 0x80 >> bit;
            }
            dados.append(char(byte));
        }
    }
    std::printf("~DG%s,%05d,%03d,%s", nome.constData(), int(dados.size()), porLinha,
                dados.toHex().toUpper().constData());
    return 0;
}
