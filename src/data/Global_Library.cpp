#include "data/Global_Library.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/SenhaPapel.h"
#include "data/VersaoBanco.h"
#include "platform/InstallationSettings.h"

#include <QLocale>

TGlobal_Library* Global_Library = nullptr;

namespace {
void runCompanyProcedure(Connection& connection, double empresa)
{
    Query query(connection, QStringLiteral("SELECT KOLMA.PKG_KOLMA_SET_EMPRESA(:empresa)"));
    query.bind(QStringLiteral("empresa"), empresa);
    query.exec();
}
} // namespace

TGlobal_Library::TGlobal_Library() : TGlobal_Library(QStringLiteral("DBXConnection")) {}

TGlobal_Library::TGlobal_Library(const QString& connectionName) : DBXConnection(connectionName)
{
    DBXConnection.setAfterConnect([this](Connection& connection) { afterConnect(connection); });
}

TGlobal_Library::~TGlobal_Library()
{
    DBXConnection.close();
}

double TGlobal_Library::companyFromText(const QString& text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

void TGlobal_Library::SetEmpresa(double empresa)
{
    runCompanyProcedure(DBXConnection, empresa);
}

void TGlobal_Library::afterConnect(Connection& connection)
{
    // PostgreSQL roles carry no password of their own: the plant keeps the role password's bcrypt
    // hash, and operators hold KOLMA_USER without inheriting it, so its rights need SET ROLE. The
    // password is checked here, never sent: no statement or parameter can put it in a server log.
    const QString rolePassword = InstallationSettings::rolePassword();
    if (rolePassword.isEmpty())
        throw DbError(QStringLiteral("A senha do papel KOLMA_USER não está configurada nesta instalação "
                                     "(KOLMA_ROLE_PASSWORD ou role_password_file)."),
                      DbError::Kind::Connection);
    const QString hash =
        Query(connection, QStringLiteral("SELECT KOLMA.HASH_SENHA_PAPEL() HASH")).scalar().toString();
    if (!SenhaPapel::confere(rolePassword, hash))
        throw DbError(QStringLiteral("Senha do papel KOLMA_USER inválida."), DbError::Kind::Statement,
                      QStringLiteral("28P01"));
    Query(connection, QStringLiteral("SET ROLE KOLMA_USER")).exec();
    // A plant of another version would fail later on some missing or changed object.
    VersaoBanco::verificar(connection);
    Query(connection, QStringLiteral("SELECT KOLMA.SET_NLS_PARAMETERS()")).exec();
    runCompanyProcedure(connection, companyFromText(connection.param(QStringLiteral("DEFAULT COMPANY"))));
}
