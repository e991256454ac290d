#include "trace/FilaRastreabilidade.h"

#include "data/Query.h"

#include <cmath>

namespace {
EnvioPendente lerEnvio(const Query& q)
{
    EnvioPendente e;
    e.id = q.value(0).toLongLong();
    e.idRegistroAbate = q.value(1).toInt();
    e.idLoteAbate = q.value(2).toInt();
    e.banda = q.value(3).toString();
    e.nrBanda = q.value(4).toInt();
    e.tipo = q.value(5).toString() == QLatin1String("P") ? EnvioPendente::Tipo::PesoResgate
                                                         : EnvioPendente::Tipo::Classificacao;
    e.dif = q.value(6).toInt() == 1;
    e.codigoEmpresa = q.value(7).toInt();
    e.tentativas = q.value(8).toInt();
    return e;
}
} // namespace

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
            "          DIF, CODIGO_EMPRESA, TENTATIVAS"));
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

std::optional<EnvioPendente> FilaRastreabilidade::toma(Connection& conexao)
{
    // A request in its pause holds back those after it, so that after an outage they reach the
    // service in the order they were saved.
    Query q(conexao, QStringLiteral(
                         "SELECT F.ID_ENVIO_RASTREABILIDADE, F.ID_REGISTRO_ABATE, F.ID_LOTE_ABATE, F.BANDA,\n"
                         "       F.NR_BANDA, F.TIPO, F.DIF, F.CODIGO_EMPRESA, F.TENTATIVAS\n"
                         "  FROM KOLMA_PEC.ENVIO_RASTREABILIDADE F\n"
                         " WHERE F.SITUACAO = 'P'\n"
                         "   AND F.PROXIMA_TENTATIVA <= LOCALTIMESTAMP\n"
                         "   AND NOT EXISTS (SELECT 1\n"
                         "                     FROM KOLMA_PEC.ENVIO_RASTREABILIDADE A\n"
                         "                    WHERE A.SITUACAO = 'P'\n"
                         "                      AND A.ID_ENVIO_RASTREABILIDADE < F.ID_ENVIO_RASTREABILIDADE\n"
                         "                      AND A.PROXIMA_TENTATIVA > LOCALTIMESTAMP)\n"
                         " ORDER BY F.ID_ENVIO_RASTREABILIDADE\n"
                         " LIMIT 1\n"
                         "   FOR UPDATE OF F SKIP LOCKED"));
    q.exec();
    if (!q.next())
        return std::nullopt;
    return lerEnvio(q);
}

void FilaRastreabilidade::enviado(Connection& conexao, qint64 id, const QString& estacao)
{
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET SITUACAO = 'E',\n"
                                    "       TENTATIVAS = TENTATIVAS + 1,\n"
                                    "       DATA_ENVIO = CAST(CLOCK_TIMESTAMP() AS TIMESTAMP),\n"
                                    "       ESTACAO_ENVIO = :ESTACAO\n"
                                    " WHERE ID_ENVIO_RASTREABILIDADE = :ID"));
    q.bind(QStringLiteral("ESTACAO"), estacao.left(100));
    q.bind(QStringLiteral("ID"), id);
    q.exec();
}

void FilaRastreabilidade::adiado(Connection& conexao, qint64 id, double pausaSegundos, const QString& falha)
{
    Query q(conexao, QStringLiteral("UPDATE KOLMA_PEC.ENVIO_RASTREABILIDADE\n"
                                    "   SET TENTATIVAS = TENTATIVAS + 1,\n"
                                    "       PROXIMA_TENTATIVA = CAST(CLOCK_TIMESTAMP() AS TIMESTAMP) + "
                                    "MAKE_INTERVAL(SECS => :PAUSA),\n"
                                    "       ULTIMA_FALHA = LEFT(:FALHA, 1000)\n"
                                    " WHERE ID_ENVIO_RASTREABILIDADE = :ID"));
    q.bind(QStringLiteral("PAUSA"), pausaSegundos);
    q.bind(QStringLiteral("FALHA"), falha);
    q.bind(QStringLiteral("ID"), id);
    q.exec();
}

int FilaRastreabilidade::pendentes(Connection& conexao)
{
    return Query(conexao, QStringLiteral("SELECT COUNT(*) FROM KOLMA_PEC.ENVIO_RASTREABILIDADE "
                                         "WHERE SITUACAO = 'P'"))
        .scalar()
        .toInt();
}

double FilaRastreabilidade::pausa(int tentativas, double primeira, double maxima)
{
    const int n = std::max(tentativas, 1) - 1;
    return std::min(maxima, primeira * std::pow(2.0, std::min(n, 30)));
}
