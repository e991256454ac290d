#pragma once

#include <QString>

class Connection;

// A service's registry entry for one company: base URL, login and the company's CNPJ, read at
// once from the plant database on the connection given (the caller's, never a global one).
// The password stays in memory only: it is never logged nor shown.
class TFMXAutenticacao {
public:
    // AIDAPI 0 finds the integration by its name (case-insensitively), any other by its id.
    // Database errors propagate; a URL carrying a user and password fails with an AppError.
    TFMXAutenticacao(Connection& ASQLConnection, int ACodigoEmpresa, const QString& ANomeAPI, int AIDAPI);

    const QString& EMAIL() const { return FEMAIL; }
    const QString& SENHA() const { return FSENHA; }
    const QString& CNPJ() const { return FCNPJ; }
    const QString& PORTA() const { return FPORTA; }
    const QString& HOST() const { return FHOST; }
    const QString& BASEURL() const { return FBASEURL; }
    Connection* SQLCONNECTION() const { return FSQLConnection; }

    // Host and port text of a URL: after the first "//", host up to the first ":", then at most
    // 10 characters of port ("3000/x/y" stays as it is).
    static void separarUrl(const QString& url, QString& host, QString& porta);
    static QString limparCnpj(QString cgc);
    // A URL with a user and password before its host ("http://user:pass@host") is refused
    // with this message, which never repeats the URL.
    static bool temUsuarioNaUrl(const QString& url);
    static QString mensagemUsuarioNaUrl(const QString& integracao);

private:
    QString FEMAIL;
    QString FSENHA;
    QString FCNPJ;
    QString FPORTA;
    QString FHOST;
    QString FBASEURL;
    Connection* FSQLConnection = nullptr;
};
