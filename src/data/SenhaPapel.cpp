/*
 * Recomputes the hash of a typed password with the settings held in the stored hash and compares
 * the two results in full.
 */
#include "data/SenhaPapel.h"

#include <QByteArray>
#include <crypt.h>
#include <cstring>
#include <memory>
#include <strings.h>

bool SenhaPapel::confere(const QString& senha, const QString& hash)
{
    if (senha.isEmpty() || !hash.startsWith(QLatin1Char('$')))
        return false;
    const QByteArray chave = senha.toUtf8();
    const QByteArray esperado = hash.toLatin1();
    auto dados = std::make_unique<crypt_data>(); // zeroed, as crypt_r asks
    const char* calculado = crypt_r(chave.constData(), esperado.constData(), dados.get());
    bool igual = false;
    // A failed hash starts with "*"; the comparison takes the same time wherever they differ.
    if (calculado && calculado[0] != '*' && std::strlen(calculado) == std::size_t(esperado.size())) {
        unsigned char diferenca = 0;
        for (qsizetype i = 0; i < esperado.size(); ++i)
            diferenca |= static_cast<unsigned char>(calculado[i] ^ esperado[i]);
        igual = diferenca == 0;
    }
    // calculado points into dados, so the wipe must follow the comparison; explicit_bzero is not
    // optimized away as a plain memset could be.
    explicit_bzero(dados.get(), sizeof(crypt_data));
    return igual;
}
