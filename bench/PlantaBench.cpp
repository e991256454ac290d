/*
 * Puts a plant database into a known state for a benchmark run and turns the measured times into
 * report figures. The set-up goes through a single superuser session, one statement after another:
 * company 1's switches, the optional end-of-day load, the removal of an earlier run's carcasses,
 * then the new carcasses and weighings. The order counts, since new ids continue from the highest
 * id present and the planner's statistics are taken after the bulk changes. No transaction is
 * opened around the steps, and the changes stay in the database after the run. The remaining
 * helpers keep no state.
 */
#include "PlantaBench.h"

#include "data/Connection.h"
#include "data/Query.h"

#include <QTextStream>
#include <algorithm>
#include <cmath>

// Used twice: preparar writes it as the description of address 900, and bench_save looks the
// address up by that same description. It is spliced into SQL between single quotes, so it must
// not hold a quote.
const QString PlantaBench::kEnderecoBench = QStringLiteral("BENCH-T01");

namespace {
// Today at the end of a day: records of both companies in lots of their own, the first half of
// each classified (both halves on company 1's per-half plant), weighed except the last 50.
const char* const kFimDoDia[] = {
    "WITH m AS (SELECT max(id_lote_abate) id FROM kolma_pec.lote_abate) "
    "INSERT INTO kolma_pec.lote_abate (id_lote_abate, codigo_empresa, numero_lote, sequencia, data_abate, "
    "id_ordem_compra_gado, id_destino_abate) "
    "SELECT m.id + k, CASE WHEN k <= 10 THEN 1 ELSE 2 END, 900 + k, 10 + k, CURRENT_DATE, "
    "CASE WHEN k <= 10 THEN 1 ELSE 3 END, CASE WHEN k <= 10 THEN 1 ELSE 4 END FROM generate_series(1, 14) k, "
    "m",
    "CREATE TEMPORARY TABLE fim_dia AS "
    "SELECT (SELECT max(id_registro_abate) FROM kolma_pec.registro_abate) + k AS id, "
    "(SELECT max(id_carcaca_pesagem) FROM kolma_pec.carcaca_pesagem) + k AS pesagem, "
    "CASE WHEN k <= 2500 THEN 1 ELSE 2 END AS empresa, CASE WHEN k <= 2500 THEN k ELSE k - 2500 END AS n, "
    "(SELECT max(id_lote_abate) FROM kolma_pec.lote_abate) - 14 + "
    "CASE WHEN k <= 2500 THEN 1 + (k - 1) / 250 ELSE 11 + (k - 2501) / 250 END AS lote "
    "FROM generate_series(1, 3500) k",
    "INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, codigo_empresa, data_abate, "
    "nome_terminal, local_pesagem_dif, peso1, peso2) "
    "SELECT f.pesagem, f.lote, f.empresa, CURRENT_DATE, CASE f.empresa WHEN 1 THEN 'BALANCA01' ELSE "
    "'BALANCA11' END, "
    "'A', 131, 129 FROM fim_dia f WHERE f.n <= CASE f.empresa WHEN 1 THEN 1200 ELSE 450 END",
    "INSERT INTO kolma_pec.registro_abate (id_registro_abate, codigo_empresa, data_abate, id_lote_abate, "
    "sequencia_abate, cracha, sexo, id_raca, id_dia, id_especie, id_idade, procedencia_final, "
    "procedencia_final_b, "
    "procedencia_classfinal, procedencia_classfinal_b, classificado, classificado_banda_b, classificado_dif, "
    "classificado_dif_banda_b, usuario_classificacao, data_classificacao, usuario_class_banda_b, "
    "data_class_banda_b, "
    "ultima_banda_classificada, ultimo_ponto_atualizado, id_tipificacao, id_qualidade, id_tipificacao_b, "
    "id_qualidade_b, id_tipificacao_carcaca, id_carcaca_pesagem) "
    "SELECT f.id, f.empresa, CURRENT_DATE, f.lote, 1000 + f.n, "
    "lpad(((1000 + f.n) % 10000)::text, 4, '0') || '/' || (1000 + f.n), 'M', 2, 0, 1, 2, "
    "CASE f.empresa WHEN 1 THEN 1 END, CASE f.empresa WHEN 1 THEN 1 END, "
    "CASE WHEN c THEN CASE f.empresa WHEN 1 THEN 1 ELSE 4 END END, "
    "CASE WHEN c THEN CASE f.empresa WHEN 1 THEN 1 ELSE 4 END END, "
    "c::int, (c AND f.empresa = 1)::int, 0, 0, CASE WHEN c THEN 'operador' END, "
    "CASE WHEN c THEN CURRENT_DATE + time '04:00' + f.n * interval '9 seconds' END, "
    "CASE WHEN c AND f.empresa = 1 THEN 'operador' END, "
    "CASE WHEN c AND f.empresa = 1 THEN CURRENT_DATE + time '04:00' + f.n * interval '9 seconds' + "
    "interval '4 seconds' END, "
    "CASE WHEN c THEN CASE f.empresa WHEN 1 THEN 'B' ELSE 'AB' END END, CASE WHEN c THEN 'FIN' ELSE 'INS' "
    "END, "
    "CASE WHEN c THEN 2 END, CASE WHEN c THEN 1 END, CASE WHEN c AND f.empresa = 1 THEN 2 END, "
    "CASE WHEN c AND f.empresa = 1 THEN 1 END, CASE WHEN c THEN 2 END, "
    "CASE WHEN f.n <= CASE f.empresa WHEN 1 THEN 1200 ELSE 450 END THEN f.pesagem END "
    "FROM (SELECT f.*, f.n <= CASE f.empresa WHEN 1 THEN 1250 ELSE 500 END AS c FROM fim_dia f) f",
    "DROP TABLE fim_dia",
};
} // namespace

// Joins keyword=value pairs with spaces, for example "dbname=planta host=db1 port=5433". The
// values are not quoted, so a database name must come without spaces or quotes. User and password
// are left out: callers set them on the Connection.
QString PlantaBench::connInfo(const QString& banco)
{
    QString info = QStringLiteral("dbname=") + banco;
    // An empty variable counts as unset; the keyword is then left out instead of being sent
    // without a value.
    if (!qEnvironmentVariable("PGHOST").isEmpty())
        info += QStringLiteral(" host=") + qEnvironmentVariable("PGHOST");
    if (!qEnvironmentVariable("PGPORT").isEmpty())
        info += QStringLiteral(" port=") + qEnvironmentVariable("PGPORT");
    return info;
}

// Takes the list by value, so the sort works on a copy and the caller's list keeps the order of
// measurement. Fraction 0 gives the smallest value and 1 the largest, which the reports use for
// min and max.
double PlantaBench::percentil(QList<double> valores, double p)
{
    // Without this an empty list would give the index -1 below. It happens in a short paced run,
    // where the first two saves of each station are kept apart and may leave none for the main
    // list.
    if (valores.isEmpty())
        return 0;
    std::sort(valores.begin(), valores.end());
    // Nearest rank, without interpolation, so the result is a time that was really measured. With
    // 200 values, p 0.99 gives 0.99 x 199 = 197.01, index 197, the third largest; p 0.5 gives
    // 99.5, which lround takes up to 100, the upper of the two middle values. The bounds keep a p
    // outside 0 to 1 on the first or last value.
    const qsizetype i =
        qBound<qsizetype>(0, qsizetype(std::lround(p * double(valores.size() - 1))), valores.size() - 1);
    return valores.at(i);
}

QString PlantaBench::ms(double valor)
{
    // Fixed notation, so a large or tiny time does not turn into an exponent: 1.5 becomes "1.50".
    return QString::number(valor, 'f', 2);
}

// The bench's carcasses (badges 5001...) with a weighing each, anew; the end of the day once.
void PlantaBench::preparar(const QString& banco, int carcacas, bool fimDoDia, bool comoDemo, QTextStream& out,
                           const QString& urlServico)
{
    Connection admin(QStringLiteral("bench_admin"));
    admin.setDatabase(connInfo(banco));
    admin.setUserName(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
    admin.setPassword(qEnvironmentVariable("PGPASSWORD"));
    admin.open();
    // For statements whose result is not needed. All of them share the admin session, which the
    // temporary table of the end-of-day load depends on.
    const auto exec = [&admin](const QString& sql) { Query(admin, sql).exec(); };
    exec(QStringLiteral("SELECT kolma.configurar_banco()"));
    // Both branches write the addressing and occurrence switches, so a run in one mode can follow
    // a run in the other on the same database.
    if (!comoDemo) {
        // The save alone, as a plant without cold-chamber addressing runs it.
        exec(QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 0, "
            "utiliza_apontamento_ocorrencia = 0 WHERE codigo_empresa = 1"));
    } else {
        // As the demo runs it: addressing and occurrences on, the chamber destination check off (it
        // would ask). The half order stays off: the bench's carcasses come after the day's own,
        // whose last half may be missing. The demo's chambers hold fewer carcasses than a run
        // saves: the bench stores into a released chamber and address of its own.
        exec(QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 1, "
            "utiliza_apontamento_ocorrencia = 1, valida_destino_camara = 0 WHERE codigo_empresa = 1"));
        // The fixed id 900 and ON CONFLICT DO NOTHING let the set-up run again: a chamber already
        // there is kept as it is. It goes in before the address, which names it in id_camara.
        exec(QStringLiteral("INSERT INTO kolma_mat.camara (id_camara, numero_camara, descricao, capacidade, "
                            "sequencia_armazenagem, ativo) VALUES (900, 90, 'CAMARA BENCH', 1000000, 0, 1) "
                            "ON CONFLICT DO NOTHING"));
        exec(QStringLiteral(
                 "INSERT INTO kolma_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao, "
                 "id_camara, "
                 "codigo_almoxarifado, ativo, situacao, tipo_endereco, numero_posicoes, alocado, busca, "
                 "modo_armazenagem, permite_misturar_produtos) VALUES (900, '%1', 900, 101, 1, 'L', 'C', "
                 "1000000, 0, 'BENCHT01', 'C', 1) ON CONFLICT DO NOTHING")
                 .arg(kEnderecoBench));
        // Dated yesterday, and added only while the chamber has no opening record at all. A run
        // three days later therefore adds nothing and relies on the row of the first run.
        exec(QStringLiteral(
            "INSERT INTO kolma_pec.historico_abertura_camara (id_camara, data_abate, liberada, usuario, "
            "data) "
            "SELECT 900, CURRENT_DATE - 1, 1, 'SUPERVISOR', CURRENT_DATE - 1 + time '05:00' "
            "WHERE NOT EXISTS (SELECT 1 FROM kolma_pec.historico_abertura_camara WHERE id_camara = 900)"));
    }
    // Counts anew at each call, by the server's date: once to decide on the end-of-day load and
    // again for the closing line, after the new carcasses are in.
    const auto hoje = [&admin](int empresa) {
        Query q(admin, QStringLiteral(
                           "SELECT count(*) FROM kolma_pec.registro_abate WHERE data_abate = CURRENT_DATE "
                           "AND codigo_empresa = :e"));
        q.bind(QStringLiteral("e"), empresa);
        return q.scalar().toLongLong();
    };
    // The load itself gives company 1 2,500 records, so a second run on the same day finds the
    // count reached and skips it. On the next day the count starts over and the load can be added
    // again.
    if (fimDoDia && hoje(1) < 2500) {
        // The order is fixed. The 14 lots come first, because the temporary table counts back from
        // the highest lot id: k = 1 falls in the first new lot, k = 251 in the second, and k =
        // 2501 becomes company 2's n = 1 in the eleventh. That table also settles record and
        // weighing ids before either insert, so the records can point at their weighings. Of
        // company 1, 1,250 are classified and 1,200 weighed.
        for (const char* sql : kFimDoDia)
            exec(QString::fromLatin1(sql));
    }
    // Told apart by badge: the end-of-day records of company 1 carry 1001 to 3500, so the pattern
    // leaves them in place. It runs before the insert below, which would otherwise repeat the same
    // badges.
    exec(QStringLiteral(
        "DELETE FROM kolma_pec.registro_abate WHERE data_abate = CURRENT_DATE AND codigo_empresa = 1 "
        "AND cracha LIKE '5%'"));
    // With no URL given the registry is left alone, so it keeps the one set by an earlier run.
    if (!urlServico.isEmpty()) {
        // The registry belongs to the plant's administrator, not to the station's login.
        Query url(admin,
                  QStringLiteral("UPDATE KOLMA_MAT.INTEGRACAO_API SET URL = :URL WHERE NOME = 'ECOTRACE'"));
        url.bind(QStringLiteral("URL"), urlServico);
        url.exec();
    }
    // The hand-off queue of earlier runs (their records are gone).
    exec(QStringLiteral("DELETE FROM kolma_pec.envio_rastreabilidade"));
    // %1 is the number of carcasses and %2 the badge base, filled in that order; k = 1 gives
    // sequence 5001 and badge "5001/5001". Both halves start unclassified and id_carcaca_pesagem
    // is not set, so linking a weighing is left to the save being measured. The table must already
    // hold a record, since max() over no rows is null and would make the ids null.
    exec(QStringLiteral(
             "INSERT INTO kolma_pec.registro_abate (id_registro_abate, codigo_empresa, data_abate, "
             "id_lote_abate, "
             "sequencia_abate, cracha, sexo, id_raca, id_dia, id_especie, id_idade, procedencia_final, "
             "procedencia_final_b, classificado, classificado_banda_b) "
             "SELECT m.id + k, 1, CURRENT_DATE, 1, %2 + k, (%2 + k)::text || '/' || (%2 + k), 'M', 2, 0, 1, "
             "2, 1, 1, 0, 0 "
             "FROM generate_series(1, %1) k, (SELECT max(id_registro_abate) id FROM "
             "kolma_pec.registro_abate) m")
             .arg(carcacas)
             .arg(kPrimeiroCracha));
    // One weighing per new carcass, in the same lot but not tied to a record. Both weights are
    // filled, so none of them waits for a second half.
    exec(QStringLiteral(
             "INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, codigo_empresa, "
             "data_abate, nome_terminal, local_pesagem_dif, peso1, peso2) "
             "SELECT m.id + k, 1, 1, CURRENT_DATE, 'BALANCA01', 'A', 130, 128 "
             "FROM generate_series(1, %1) k, (SELECT max(id_carcaca_pesagem) id FROM "
             "kolma_pec.carcaca_pesagem) m")
             .arg(carcacas));
    // Weighings of the lot that wait for their second half would hold every half B back.
    exec(QStringLiteral("UPDATE kolma_pec.carcaca_pesagem SET peso2 = peso1 WHERE id_lote_abate = 1 AND "
                        "COALESCE(peso2, 0) = 0"));
    // The rows just deleted and inserted change the tables a good deal; fresh statistics keep the
    // planner from choosing the measured plans on old row counts.
    exec(QStringLiteral("ANALYZE kolma_pec.registro_abate"));
    exec(QStringLiteral("ANALYZE kolma_pec.carcaca_pesagem"));
    exec(QStringLiteral("ANALYZE kolma_pec.lote_abate"));
    const qlonglong registros =
        Query(admin, QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate")).scalar().toLongLong();
    Query classificados(admin,
                        QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate WHERE data_abate = "
                                       "CURRENT_DATE AND codigo_empresa = 1 AND classificado = 1"));
    // Company 1's figure for today includes the bench's new carcasses, none of them classified
    // yet.
    out << "database " << banco << (comoDemo ? " (as the demo runs it)" : " (addressing off)") << ": "
        << registros << " slaughter records; today " << hoje(1) << " of company 1 ("
        << classificados.scalar().toLongLong() << " classified) and " << hoje(2) << " of company 2\n";
    admin.close();
}
