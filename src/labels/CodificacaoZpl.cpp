#include "labels/CodificacaoZpl.h"

#include <QList>

#include <array>

namespace {
// Windows-1252 bytes 0x80 to 0x9F (0 where the code page has no character).
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code page 850 bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

char byteWindows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (std::size_t i = 0; i < kWindows1252.size(); ++i) {
        if (kWindows1252[i] != 0 && kWindows1252[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

char byteCp850(char32_t c)
{
    if (c < 0x80)
        return char(c);
    for (std::size_t i = 0; i < kCp850.size(); ++i) {
        if (kCp850[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

void acrescentar(QByteArray& saida, QStringView trecho, CodificacaoZpl::Pagina pagina)
{
    if (pagina == CodificacaoZpl::Pagina::Utf8) {
        saida += trecho.toUtf8();
        return;
    }
    for (const char32_t c : trecho.toUcs4())
        saida += pagina == CodificacaoZpl::Pagina::Cp850 ? byteCp850(c) : byteWindows1252(c);
}
} // namespace

CodificacaoZpl::Pagina CodificacaoZpl::paginaDe(int numero)
{
    if (numero == 28)
        return Pagina::Utf8;
    if (numero >= 0 && numero <= 13)
        return Pagina::Cp850;
    return Pagina::Windows1252;
}

QByteArray CodificacaoZpl::codificar(const QString& texto)
{
    QByteArray saida;
    saida.reserve(texto.size());
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype ci = texto.indexOf(QLatin1String("^CI"), inicio, Qt::CaseInsensitive);
        if (ci < 0)
            break;
        qsizetype fim = ci + 3;
        while (fim < texto.size() && texto.at(fim).isDigit() && texto.at(fim).unicode() < 0x80)
            ++fim;
        acrescentar(saida, QStringView(texto).mid(inicio, fim - inicio), m_pagina);
        // ^CI without a number is ^CI0.
        m_pagina = paginaDe(fim > ci + 3 ? QStringView(texto).mid(ci + 3, fim - ci - 3).toInt() : 0);
        inicio = fim;
    }
    acrescentar(saida, QStringView(texto).mid(inicio), m_pagina);
    return saida;
}
