/*
 * Asks the database for its version and throws when it differs from the last name in the list
 * compiled into the station. The check takes its text from the comparison, where empty text means
 * a match. The list must hold at least one name, since its first and last are read without a test.
 */
#include "data/VersaoBanco.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"

#ifndef KOLMA_VERSOES_BANCO
#error "KOLMA_VERSOES_BANCO: the change names of db/sqitch/sqitch.plan, set by CMake"
#endif

namespace {
// undefined_function: the routine came with a later change than the plant has.
const QString kFuncaoInexistente = QStringLiteral("42883");
} // namespace

const QStringList& VersaoBanco::conhecidas()
{
    static const QStringList lista =
        QString::fromUtf8(KOLMA_VERSOES_BANCO).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return lista;
}

QString VersaoBanco::mensagem(const QString& encontrada)
{
    const QString exigida = VersaoBanco::exigida();
    if (encontrada == exigida)
        return {};
    const QString mostrada = encontrada.isEmpty() ? QStringLiteral("desconhecida") : encontrada;
    // The required version has already returned, and it is the last of the list, so a listed one
    // here is older.
    if (conhecidas().contains(encontrada))
        return QStringLiteral(
                   "O banco de dados da planta está na versão %1, anterior à versão %2 exigida por "
                   "esta estação. Peça à TI da planta para atualizar o banco (%3).")
            .arg(mostrada, exigida, QStringLiteral(KOLMA_UPGRADE_PLANT));
    return QStringLiteral(
               "O banco de dados da planta está na versão %1, que esta estação não conhece (ela exige "
               "a versão %2). Atualize a estação ou peça à TI da planta para verificar o banco.")
        .arg(mostrada, exigida);
}

void VersaoBanco::verificar(Connection& connection)
{
    QString encontrada;
    try {
        encontrada =
            Query(connection, QStringLiteral("SELECT KOLMA.VERSAO_BANCO() VERSAO")).scalar().toString();
    } catch (const DbError& error) {
        // Only the missing routine stands for the first version; a lost connection, for example,
        // is passed on unchanged.
        if (error.sqlState() != kFuncaoInexistente)
            throw;
        encontrada = conhecidas().constFirst();
    }
    const QString texto = mensagem(encontrada);
    if (!texto.isEmpty())
        throw DbError(texto);
}
