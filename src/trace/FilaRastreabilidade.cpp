/*
 * Keeps the queue of traceability requests in a PostgreSQL table that several stations can work on
 * at once. SITUACAO carries each row's state: P waiting, S being sent, E sent, F failed, X
 * cancelled. A sender picks from candidatos, locks the record and the row with travaRegistro and
 * trava, checks vigente, and takes the row with arrenda, which returns a mark. The outcome goes
 * back through enviado, adiado, recusado or devolve with that mark, so a sender whose lease was
 * taken over cannot overwrite the newer claim. Row locks last only until the transaction ends, so
 * locking and arrenda belong in one transaction.
 */
#include "trace/FilaRastreabilidade.h"

#include "data/Query.h"

#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

namespace {
// lerEnvio reads these by position, and the RETURNING list in enfileira repeats them in the same
// order; a change to one has to be made in all three.
const QString kColunas = QStringLiteral(
    "F.ID_ENVIO_RASTREABILIDADE, F.ID_REGISTRO_ABATE, F.ID_LOTE_ABATE, F.BANDA, F.NR_BANDA, F.TIPO, F.DIF,\n"
    "       F.CODIGO_EMPRESA, F.TENTATIVAS, F.RECUSAS");

// Claimable: waiting and due (or, for a probe, paused after failing to reach the service), or
// being sent past its lease; and no earlier row of its record still waiting or being sent (a
// failed one has left the line and holds nothing back).
const QString kLivre = QStringLiteral(
    "((F.SITUACAO = 'P' AND (F.PROXIMA_TENTATIVA <= LOCALTIMESTAMP\n"
    "                           OR (CAST(:SONDA AS INTEGER) = 1 AND F.FALHA_TRANSPORTE = 1)))\n"
    "     OR (F.SITUACAO = 'S' AND F.PRAZO_ENVIO <= LOCALTIMESTAMP))\n"
    "   AND NOT EXISTS (SELECT 1\n"
    "                     FROM KOLMA_PEC.ENVIO_RASTREABILIDADE A\n"
    "                    WHERE A.ID_REGISTRO_ABATE = F.ID_REGISTRO_ABATE\n"
    "                      AND A.ID_ENVIO_RASTREABILIDADE < F.ID_ENVIO_RASTREABILIDADE\n"
    "                      AND A.SITUACAO IN ('P', 'S'))");

// Leaves marca, corpo, identificador and semDados at their defaults; they belong to a claim and
// are not read from the row.
EnvioPendente lerEnvio(const Query& q)
{
    EnvioPendente e;
    e.id = q.value(0).toLongLong();
    e.idRegistroAbate = q.value(1).toInt();
    e.idLoteAbate = q.value(2).toInt();
    e.banda = q.value(3).toString();
    e.nrBanda = q.value(4).toInt();
    // In TIPO the letter P means rescue weight; it is unrelated to the P of SITUACAO. Any other
    // value is read as a classification.
    e.tipo = q.value(5).toString() == QLatin1String("P") ? EnvioPendente::Tipo::PesoResgate
                                                         : EnvioPendente::Tipo::Classificacao;
    e.dif = q.value(6).toInt() == 1;
    e.codigoEmpresa = q.value(7).toInt();
    e.tentativas = q.value(8).toInt();
    e.recusas = q.value(9).toInt();
    return e;
}

// The shift clears the sign bit so the value fits a signed BIGINT, and the final OR rules out 0,
// which recusado takes to mean that there is no claim to compare.
qint64 novaMarca()
{
    // Any positive 63-bit number: two claims of one row never share it in practice.
    return qint64(QRandomGenerator::global()->generate64() >> 1) | 1;
}
} // namespace

// Inserts up to three rows in one statement and returns them as stored. Half 1 is queued in each
// case, half 2 only for B or AB, and the rescue weight only when asked for: AB with rescue weight
// gives (C, 1), (C, 2), (P, 1), while A without it gives (C, 1) alone. The ORDER BY matters
// because kLivre releases the rows of one record by ascending id.
QList<EnvioPendente> FilaRastreabilidade::enfileira(Connection& conexao, const Gravacao& g)
{
    Query q(
        conexao,
        QStringLiteral(
            "INSERT INTO KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
            "       (ID_REGISTRO_ABATE, ID_LOTE_ABATE, BANDA, NR_BANDA, TIPO, DIF, CODIGO_EMPRESA, ESTACAO)\n"
            "SELECT CAST(:ID_REGISTRO_ABATE AS INTEGER), CAST(:ID_LOTE_ABATE AS INTEGER), :BANDA,\n"
            "       H.NR_BANDA, H.TIPO, CAST(:DIF AS SMALLINT), CAST(:CODIGO_EMPRESA AS INTEGER), :ESTACAO\n"
            "  FROM (VALUES (1, 'C', 1), (2, 'C', 2), (3, 'P', 1)) H(ORDEM, TIPO, NR_BANDA)\n"
            " WHERE H.ORDEM = 1\n"
            "    OR (H.ORDEM = 2 AND :BANDA IN ('B', 'AB'))\n"
            "    OR (H.ORDEM = 3 AND CAST(:PESO_RESGATE AS INTEGER) = 1)\n"
            " ORDER BY H.ORDEM\n"
            "RETURNING ID_ENVIO_RASTREABILIDADE, ID_REGISTRO_ABATE, ID_LOTE_ABATE, BANDA, NR_BANDA, TIPO,\n"
            "          DIF, CODIGO_EMPRESA, TENTATIVAS, RECUSAS"));
    // A null id is bound as SQL NULL; toInt() alone would turn it into 0, which looks like a real
    // id.
    q.bind(QStringLiteral("ID_REGISTRO_ABATE"),
           g.idRegistroAbate.isNull() ? QVariant() : g.idRegistroAbate.toInt());
    q.bind(QStringLiteral("ID_LOTE_ABATE"), g.idLoteAbate.isNull() ? QVariant() : g.idLoteAbate.toInt());
    q.bind(QStringLiteral("BANDA"), g.banda);
    q.bind(QStringLiteral("DIF"), g.dif ? 1 : 0);
    q.bind(QStringLiteral("CODIGO_EMPRESA"), g.codigoEmpresa);
    q.bind(QStringLiteral("ESTACAO"), g.estacao.left(100));
    q.bind(QStringLiteral("PESO_RESGATE"), g.pesoResgate ? 1 : 0);
    q.exec();
    QList<EnvioPendente> envios;
    while (q.next())
        envios << lerEnvio(q);
    return envios;
}

// Takes no locks, so the list is only a hint: another station may claim a row before trava gets to
// it. With rows 11 and 12 waiting for the same record, only 11 is listed; 12 follows once 11 has
// left P and S. A probe also lists rows still in their pause after a transport failure.
QList<FilaRastreabilidade::Candidato> FilaRastreabilidade::candidatos(Connection& conexao, int limite,
                                                                      bool sonda)
{
    Query q(conexao, QStringLiteral("SELECT F.ID_ENVIO_RASTREABILIDADE, F.ID_REGISTRO_ABATE\n"
                                    "  FROM KOLMA_PEC.ENVIO_RASTREABILIDADE F\n"
                                    " WHERE F.SITUACAO IN ('P', 'S')\n"
                                    "   AND ") +
                         kLivre +
                         QStringLiteral("\n ORDER BY F.ID_ENVIO_RASTREABILIDADE\n"
                                        " LIMIT CAST(:LIMITE AS INTEGER)"));
    q.bind(QStringLiteral("LIMITE"), limite);
    q.bind(QStringLiteral("SONDA"), sonda ? 1 : 0);
    q.exec();
    QList<Candidato> lista;
    while (q.next())
        lista << Candidato{q.value(0).toLongLong(), q.value(1).toInt()};
    return lista;
}

// The share lock keeps the classification flags from being changed until the transaction ends, so
// what vigente decides still holds when the claim is committed. Other senders may hold the same
// lock together. An empty result means either that the record does not exist or that someone is
// changing it now; the caller cannot tell which.
std::optional<FilaRastreabilidade::Registro> FilaRastreabilidade::travaRegistro(Connection& conexao,
                                                                                int idRegistroAbate)
{
    Query q(conexao,
            QStringLiteral("SELECT COALESCE(R.CLASSIFICADO, 0), COALESCE(R.CLASSIFICADO_BANDA_B, 0)\n"
                           "  FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                           " WHERE R.ID_REGISTRO_ABATE = :ID\n"
                           "   FOR SHARE SKIP LOCKED"));
    q.bind(QStringLiteral("ID"), idRegistroAbate);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return Registro{q.value(0).toInt() == 1, q.value(1).toInt() == 1};
}

// Repeats the kLivre test while locking, because the row may have changed since candidatos listed
// it. Nothing is returned when the row is no longer claimable or another transaction holds it;
// SKIP LOCKED avoids waiting for that one. sonda must be the value given to candidatos, or a
// paused row listed for a probe is turned down here.
std::optional<EnvioPendente> FilaRastreabilidade::trava(Connection& conexao, qint64 id, bool sonda)
{
    Query q(conexao, QStringLiteral("SELECT ") + kColunas +
                         QStringLiteral("\n  FROM KOLMA_PEC.ENVIO_RASTREABILIDADE F\n"
                                        " WHERE F.ID_ENVIO_RASTREABILIDADE = :ID\n"
                                        "   AND ") +
                         kLivre + QStringLiteral("\n   FOR UPDATE OF F SKIP LOCKED"));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("SONDA"), sonda ? 1 : 0);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return lerEnvio(q);
}

bool FilaRastreabilidade::vigente(const EnvioPendente& envio, const Registro& registro)
{
    // The rescue weight goes whatever the classification; a classification only while its half
    // stands (the reversal of half A clears CLASSIFICADO, of half B CLASSIFICADO_BANDA_B).
    if (envio.tipo != EnvioPendente::Tipo::Classificacao)
        return true;
    // The save's code decides, not nrBanda: both rows of a B save depend on the flag of half B,
    // and both rows of an AB save on the flag of half A.
    if (envio.banda == QLatin1String("B"))
        return registro.classificadoB;
    return registro.classificadoA;
}

// Checks neither state nor mark, so the caller should hold the row through trava. Clearing the
// mark makes a late result from an earlier claim match nothing. A cancelled row no longer holds
// back later rows of its record, and expurga removes it in time.
void FilaRastreabilidade::cancela(Connection& conexao, qint64 id)
{
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET SITUACAO = 'X', PRAZO_ENVIO = NULL, MARCA_ENVIO = NULL\n"
                                    " WHERE ID_ENVIO_RASTREABILIDADE = :ID"));
    q.bind(QStringLiteral("ID"), id);
    q.exec();
}

// Turns a locked row into a claim with a time limit. The statement does not test the state; it
// relies on the lock from trava in the same transaction. A row whose earlier lease ran out gets a
// new mark here, which shuts out the former holder. The returned mark must be kept for reporting
// the outcome.
qint64 FilaRastreabilidade::arrenda(Connection& conexao, qint64 id, const QString& estacao, int prazoSegundos)
{
    const qint64 marca = novaMarca();
    // CLOCK_TIMESTAMP is the actual time, whereas LOCALTIMESTAMP stands still at the start of the
    // transaction; with it, time already spent in the transaction would shorten the lease.
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET SITUACAO = 'S',\n"
                                    "       ESTACAO_ENVIO = :ESTACAO,\n"
                                    "       MARCA_ENVIO = CAST(:MARCA AS BIGINT),\n"
                                    "       PRAZO_ENVIO = CAST(CLOCK_TIMESTAMP() AS TIMESTAMP) + "
                                    "MAKE_INTERVAL(SECS => :PRAZO)\n"
                                    " WHERE ID_ENVIO_RASTREABILIDADE = :ID"));
    q.bind(QStringLiteral("ESTACAO"), estacao.left(100));
    q.bind(QStringLiteral("MARCA"), marca);
    q.bind(QStringLiteral("PRAZO"), prazoSegundos);
    q.bind(QStringLiteral("ID"), id);
    q.exec();
    return marca;
}

// Returns false when the row is no longer held under this mark, because the lease ran out and
// another sender took it or it was settled already; nothing is changed then.
bool FilaRastreabilidade::enviado(Connection& conexao, qint64 id, qint64 marca)
{
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET SITUACAO = 'E',\n"
                                    "       TENTATIVAS = TENTATIVAS + 1,\n"
                                    "       DATA_ENVIO = CAST(CLOCK_TIMESTAMP() AS TIMESTAMP),\n"
                                    "       PRAZO_ENVIO = NULL,\n"
                                    "       FALHA_TRANSPORTE = 0\n"
                                    " WHERE ID_ENVIO_RASTREABILIDADE = :ID\n"
                                    "   AND SITUACAO = 'S'\n"
                                    "   AND MARCA_ENVIO = CAST(:MARCA AS BIGINT)"));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("MARCA"), marca);
    q.exec();
    return q.rowsAffected() > 0;
}

// Counts an attempt but not a refusal, so an outage, however long, does not push the row to F.
// FALHA_TRANSPORTE = 1 is what lets a probe or retomaPausas pick the row up before its pause is
// over. False means the claim was lost, as in enviado.
bool FilaRastreabilidade::adiado(Connection& conexao, qint64 id, qint64 marca, double pausaSegundos,
                                 const QString& falha)
{
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET SITUACAO = 'P',\n"
                                    "       TENTATIVAS = TENTATIVAS + 1,\n"
                                    "       FALHA_TRANSPORTE = 1,\n"
                                    "       PRAZO_ENVIO = NULL,\n"
                                    "       PROXIMA_TENTATIVA = CAST(CLOCK_TIMESTAMP() AS TIMESTAMP) + "
                                    "MAKE_INTERVAL(SECS => :PAUSA),\n"
                                    "       ULTIMA_FALHA = LEFT(:FALHA, 1000)\n"
                                    " WHERE ID_ENVIO_RASTREABILIDADE = :ID\n"
                                    "   AND SITUACAO = 'S'\n"
                                    "   AND MARCA_ENVIO = CAST(:MARCA AS BIGINT)"));
    q.bind(QStringLiteral("PAUSA"), pausaSegundos);
    q.bind(QStringLiteral("FALHA"), falha);
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("MARCA"), marca);
    q.exec();
    return q.rowsAffected() > 0;
}

// Puts the row back in line, or marks it failed once the limit is reached: with a limit of 3, a
// row with RECUSAS 1 returns to P and one with RECUSAS 2 goes to F. A marca of 0 skips the test of
// state and mark, for a refusal recorded without a claim; the caller then has to make sure that
// nobody else is working on the row.
FilaRastreabilidade::Recusa FilaRastreabilidade::recusado(Connection& conexao, qint64 id, qint64 marca,
                                                          double pausaSegundos, const QString& falha,
                                                          int limiteRecusas)
{
    // The expressions in SET see the old row, so both uses of RECUSAS + 1 give the same number.
    // FALHA_TRANSPORTE goes to 0 so that probes and retomaPausas do not cut a refusal's pause
    // short.
    Query q(conexao,
            QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                           "   SET SITUACAO = CASE WHEN RECUSAS + 1 >= CAST(:LIMITE AS INTEGER) THEN 'F' "
                           "ELSE 'P' END,\n"
                           "       TENTATIVAS = TENTATIVAS + 1,\n"
                           "       RECUSAS = RECUSAS + 1,\n"
                           "       FALHA_TRANSPORTE = 0,\n"
                           "       PRAZO_ENVIO = NULL,\n"
                           "       PROXIMA_TENTATIVA = CAST(CLOCK_TIMESTAMP() AS TIMESTAMP) + "
                           "MAKE_INTERVAL(SECS => :PAUSA),\n"
                           "       ULTIMA_FALHA = LEFT(:FALHA, 1000)\n"
                           " WHERE ID_ENVIO_RASTREABILIDADE = :ID\n"
                           "   AND (CAST(:MARCA AS BIGINT) = 0 OR (SITUACAO = 'S' AND MARCA_ENVIO = "
                           "CAST(:MARCA AS BIGINT)))\n"
                           "RETURNING SITUACAO"));
    q.bind(QStringLiteral("LIMITE"), limiteRecusas);
    q.bind(QStringLiteral("PAUSA"), pausaSegundos);
    q.bind(QStringLiteral("FALHA"), falha);
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("MARCA"), marca);
    q.exec();
    // No returned row means that the update matched nothing: the claim now belongs to someone else
    // or has ended.
    if (!q.next())
        return Recusa::Perdida;
    return q.value(0).toString() == QLatin1String("F") ? Recusa::Falhou : Recusa::Adiada;
}

// Gives up a claim without an outcome: neither TENTATIVAS nor RECUSAS grows. PROXIMA_TENTATIVA is
// left alone, so a row that was due when claimed can be claimed again at once. With a lost claim
// this does nothing and does not say so.
void FilaRastreabilidade::devolve(Connection& conexao, qint64 id, qint64 marca)
{
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET SITUACAO = 'P', PRAZO_ENVIO = NULL\n"
                                    " WHERE ID_ENVIO_RASTREABILIDADE = :ID\n"
                                    "   AND SITUACAO = 'S'\n"
                                    "   AND MARCA_ENVIO = CAST(:MARCA AS BIGINT)"));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("MARCA"), marca);
    q.exec();
}

// Makes rows that wait after a transport failure due now, and returns how many there were. Pauses
// after a refusal are kept, since a reachable service says nothing about whether it would accept
// those requests.
int FilaRastreabilidade::retomaPausas(Connection& conexao)
{
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET PROXIMA_TENTATIVA = LOCALTIMESTAMP\n"
                                    " WHERE SITUACAO = 'P'\n"
                                    "   AND FALHA_TRANSPORTE = 1\n"
                                    "   AND PROXIMA_TENTATIVA > LOCALTIMESTAMP"));
    q.exec();
    return q.rowsAffected();
}

// A row being sent still counts as waiting, so the figure does not dip while a request is under
// way. Sent and cancelled rows are left out by the WHERE.
FilaRastreabilidade::Contagem FilaRastreabilidade::contagem(Connection& conexao)
{
    Query q(conexao, QStringLiteral("SELECT COUNT(*) FILTER (WHERE SITUACAO IN ('P', 'S')),\n"
                                    "       COUNT(*) FILTER (WHERE SITUACAO = 'F')\n"
                                    "  FROM KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    " WHERE SITUACAO IN ('P', 'S', 'F')"));
    q.exec();
    Contagem c;
    if (q.next()) {
        c.aguardando = q.value(0).toInt();
        c.falhas = q.value(1).toInt();
    }
    return c;
}

// Failed rows sort first and the limit applies after sorting, so a long line of waiting rows
// cannot push the failures out of the list. Within each group the oldest id comes first.
QList<FilaRastreabilidade::Item> FilaRastreabilidade::lista(Connection& conexao, int limite)
{
    Query q(
        conexao,
        QStringLiteral("SELECT F.ID_ENVIO_RASTREABILIDADE, F.ID_REGISTRO_ABATE, F.TIPO, F.NR_BANDA,\n"
                       "       F.SITUACAO, F.DATA_CRIACAO, F.TENTATIVAS, F.ULTIMA_FALHA\n"
                       "  FROM KOLMA_PEC.ENVIO_RASTREABILIDADE F\n"
                       " WHERE F.SITUACAO IN ('P', 'S', 'F')\n"
                       " ORDER BY CASE WHEN F.SITUACAO = 'F' THEN 0 ELSE 1 END, F.ID_ENVIO_RASTREABILIDADE\n"
                       " LIMIT CAST(:LIMITE AS INTEGER)"));
    q.bind(QStringLiteral("LIMITE"), limite);
    q.exec();
    QList<Item> itens;
    while (q.next()) {
        Item i;
        i.id = q.value(0).toLongLong();
        i.idRegistroAbate = q.value(1).toInt();
        i.descricao =
            q.value(2).toString() == QLatin1String("P")
                ? QStringLiteral("Registro %1 - Peso de resgate").arg(i.idRegistroAbate)
                : QStringLiteral("Registro %1 - Banda %2").arg(i.idRegistroAbate).arg(q.value(3).toInt());
        i.situacao = q.value(4).toString();
        i.criacao = q.value(5).toDateTime();
        i.tentativas = q.value(6).toInt();
        i.ultimaFalha = q.value(7).toString();
        itens << i;
    }
    return itens;
}

// Touches only rows still in F; one that was already put back is skipped and missing from the
// returned count. RECUSAS returns to 0 because otherwise the next refusal would fail the row again
// at once, while TENTATIVAS keeps the full history.
int FilaRastreabilidade::reenvia(Connection& conexao, const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return 0;
    QStringList texto;
    for (const qint64 id : ids)
        texto << QString::number(id);
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET SITUACAO = 'P',\n"
                                    "       RECUSAS = 0,\n"
                                    "       PROXIMA_TENTATIVA = LOCALTIMESTAMP\n"
                                    " WHERE SITUACAO = 'F'\n"
                                    "   AND ID_ENVIO_RASTREABILIDADE = ANY (CAST(:IDS AS BIGINT[]))"));
    // The ids travel as one PostgreSQL array literal, such as {11,15}. They are formatted from
    // integers, so the text needs no quoting.
    q.bind(QStringLiteral("IDS"), QStringLiteral("{%1}").arg(texto.join(QLatin1Char(','))));
    q.exec();
    return q.rowsAffected();
}

// Deletes finished rows only, sent or cancelled; failed ones stay until someone resends them. Age
// counts from creation, not from sending. lote bounds the work of one call, so a large backlog
// takes repeated calls, and SKIP LOCKED lets stations purge at the same time without waiting for
// each other.
int FilaRastreabilidade::expurga(Connection& conexao, int dias, int lote)
{
    Query q(conexao, QStringLiteral("DELETE FROM KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    " WHERE ID_ENVIO_RASTREABILIDADE IN (\n"
                                    "         SELECT V.ID_ENVIO_RASTREABILIDADE\n"
                                    "           FROM KOLMA_PEC.ENVIO_RASTREABILIDADE V\n"
                                    "          WHERE V.SITUACAO IN ('E', 'X')\n"
                                    "            AND V.DATA_CRIACAO < LOCALTIMESTAMP - MAKE_INTERVAL(DAYS => "
                                    "CAST(:DIAS AS INTEGER))\n"
                                    "          LIMIT CAST(:LOTE AS INTEGER)\n"
                                    "            FOR UPDATE SKIP LOCKED)"));
    q.bind(QStringLiteral("DIAS"), dias);
    q.bind(QStringLiteral("LOTE"), lote);
    q.exec();
    return q.rowsAffected();
}

// A missing row or a NULL column keeps the default from Ajustes. Values below 1 are raised to 1:
// with 0 days, expurga would delete rows as soon as they were finished.
FilaRastreabilidade::Ajustes FilaRastreabilidade::ajustes(Connection& conexao)
{
    Ajustes a;
    Query q(conexao, QStringLiteral("SELECT ENVIO_RASTREABILIDADE_RECUSAS, ENVIO_RASTREABILIDADE_DIAS "
                                    "FROM KOLMA.CONFIG_KOLMA"));
    q.exec();
    if (q.next()) {
        if (!q.value(0).isNull())
            a.limiteRecusas = std::max(1, q.value(0).toInt());
        if (!q.value(1).isNull())
            a.diasGuardados = std::max(1, q.value(1).toInt());
    }
    return a;
}

// Doubles the pause with each attempt up to maxima: with primeira 30 and maxima 600, attempts 1, 2
// and 5 give 30, 60 and 480, and attempt 6 gives 600 instead of 960. Zero or negative counts are
// treated as the first attempt, and the exponent stops at 30 so the power stays bounded however
// many attempts were made.
double FilaRastreabilidade::pausa(int tentativas, double primeira, double maxima)
{
    const int n = std::max(tentativas, 1) - 1;
    return std::min(maxima, primeira * std::pow(2.0, std::min(n, 30)));
}
