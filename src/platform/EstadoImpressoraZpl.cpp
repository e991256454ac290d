/*
 * Cuts a status answer into framed strings of comma-separated fields and turns four of its flags
 * into a message; completa() only counts the strings, while problema() also checks their lengths,
 * so a complete answer can still give nullopt.
 */
#include "platform/EstadoImpressoraZpl.h"

#include <QList>

namespace {
constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

QList<QByteArrayList> campos(const QByteArray& resposta)
{
    QList<QByteArrayList> linhas;
    qsizetype pos = 0;
    while (true) {
        const qsizetype inicio = resposta.indexOf(kStx, pos);
        if (inicio < 0)
            break;
        // A string whose ETX has not arrived yet is left out, so a growing buffer can be parsed
        // again from its start.
        const qsizetype fim = resposta.indexOf(kEtx, inicio + 1);
        if (fim < 0)
            break;
        linhas << resposta.mid(inicio + 1, fim - inicio - 1).split(',');
        pos = fim + 1;
    }
    return linhas;
}

bool ligado(const QByteArrayList& linha, int indice)
{
    return linha.value(indice).trimmed() == "1";
}
} // namespace

bool EstadoImpressoraZpl::completa(const QByteArray& resposta)
{
    return campos(resposta).size() >= 2;
}

std::optional<QString> EstadoImpressoraZpl::problema(const QByteArray& resposta)
{
    const QList<QByteArrayList> linhas = campos(resposta);
    if (linhas.size() < 2 || linhas.at(0).size() < 3 || linhas.at(1).size() < 4)
        return std::nullopt;
    // Faults add up: paper out and pause together give "Impressora sem papel, em pausa."
    QStringList problemas;
    if (ligado(linhas.at(0), 1))
        problemas << QStringLiteral("sem papel");
    if (ligado(linhas.at(1), 3))
        problemas << QStringLiteral("sem fita (ribbon)");
    if (ligado(linhas.at(1), 2))
        problemas << QStringLiteral("com a cabeça aberta");
    if (ligado(linhas.at(0), 2))
        problemas << QStringLiteral("em pausa");
    if (problemas.isEmpty())
        return QString();
    return QStringLiteral("Impressora ") + problemas.join(QStringLiteral(", ")) + QLatin1Char('.');
}
