/*
 * Keeps the chosen label port in a one-line file of the current directory, so changing that
 * directory changes which file is read and written. What gravar writes, ler takes apart by
 * position, so the prefix length must stay the same in both.
 */
#include "labels/PortaImpressaoIni.h"

#include "data/AppError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QStringList PortaImpressaoIni::portas()
{
    return {QStringLiteral("PRN"),  QStringLiteral("TSPRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
            QStringLiteral("LPT3"), QStringLiteral("LPT4"),  QStringLiteral("COM1"), QStringLiteral("COM2"),
            QStringLiteral("COM3"), QStringLiteral("COM4")};
}

QString PortaImpressaoIni::arquivo()
{
    return QDir::current().filePath(QStringLiteral("PORT.INI"));
}

std::optional<QString> PortaImpressaoIni::ler()
{
    QFile f(arquivo());
    if (!f.exists())
        return std::nullopt;
    // An existing file that cannot be opened gives empty text, distinct from the nullopt of a
    // missing one.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray linha = f.readLine();
    while (linha.endsWith('\n') || linha.endsWith('\r'))
        linha.chop(1);
    // The tag [PORTA] fills positions 0 to 6; "[PORTA] LPT1" leaves " LPT1", trimmed to LPT1.
    return QString::fromLocal8Bit(linha).mid(7).trimmed();
}

void PortaImpressaoIni::gravar(const QString& porta)
{
    // Written whole or not at all: a half-written file would name a wrong port.
    QSaveFile f(arquivo());
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QStringLiteral("[PORTA] ").toLocal8Bit() + porta.toLocal8Bit()) < 0 || !f.commit())
        throw AppError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo() +
                       QStringLiteral(": ") + f.errorString());
}
