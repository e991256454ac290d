#pragma once

#include <QString>

// The KOLMA_USER role password, checked on this computer against the bcrypt hash the plant keeps
// (libxcrypt's crypt_r), so that the password itself never travels to the server nor into its log.
class SenhaPapel {
public:
    // True only when senha is the password of hash; an empty password or an unusable hash is false.
    static bool confere(const QString& senha, const QString& hash);
};
