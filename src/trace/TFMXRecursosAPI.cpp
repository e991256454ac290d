/*
 * Resolves a resource name with one query per call and caches no result, so the remembered id
 * belongs to the latest lookup and must be read before the next.
 */
#include "trace/TFMXRecursosAPI.h"

#include "data/AppError.h"
#include "data/Query.h"

// The connection is held by address and not owned, so it must outlive this object.
TFMXRecursosAPI::TFMXRecursosAPI(Connection& ASQLConnection, const QString& ANomeAPI, int AIDAPI)
    : FSQLConnection(&ASQLConnection), FNOMEAPI(ANomeAPI), FIDAPI(AIDAPI)
{
}

// The id picks the half of the UNION ALL: with 0 the first matches by API name, ignoring case;
// with 7 its "= 0" test fails and the second matches by id.
QString TFMXRecursosAPI::LocalizaRecurso(const QString& nomeRecurso)
{
    // The connection keeps the statement prepared for the session.
    Query q(*FSQLConnection,
            QStringLiteral(
                "SELECT R.ID_INTEGRACAO_RECURSO, A.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE "
                "FROM KOLMA_MAT.INTEGRACAO_RECURSO R "
                "INNER JOIN KOLMA_MAT.INTEGRACAO_API A ON R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API "
                "WHERE R.NOME_RECURSO = :NOME_RECURSO AND Upper(A.NOME) = Upper(:NOME_API) "
                "AND :ID_INTEGRACAO_API = 0 "
                "UNION ALL "
                "SELECT R.ID_INTEGRACAO_RECURSO, A.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE "
                "FROM KOLMA_MAT.INTEGRACAO_RECURSO R "
                "INNER JOIN KOLMA_MAT.INTEGRACAO_API A ON R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API "
                "WHERE R.NOME_RECURSO = :NOME_RECURSO AND A.ID_INTEGRACAO_API = :ID_INTEGRACAO_API"));
    q.bind(QStringLiteral("NOME_RECURSO"), nomeRecurso);
    q.bind(QStringLiteral("NOME_API"), FNOMEAPI);
    q.bind(QStringLiteral("ID_INTEGRACAO_API"), FIDAPI);
    // Cleared before the query runs, so a failure there cannot leave the previous resource's id
    // behind.
    FULTIMOIDINTEGRACAO = 0;
    q.exec();
    QString recurso;
    if (q.next()) {
        FULTIMOIDINTEGRACAO = q.value(0).toInt();
        // The path is stored in the STORED_PROCEDURE column.
        recurso = q.value(3).toString().trimmed();
    }
    // A row with a null or blank path also lands here, after its id was taken, hence the second
    // reset.
    if (recurso.isEmpty()) {
        FULTIMOIDINTEGRACAO = 0;
        throw AppError(QStringLiteral("%1 , Recurso não encontrado/não cadastrado").arg(nomeRecurso));
    }
    return recurso;
}
