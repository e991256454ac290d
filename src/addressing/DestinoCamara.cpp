/*
 * Compares destinations by priority, where a lower number is more demanding, to find out whether
 * storing a half at an address would downgrade it or what is already there. avaliar runs the
 * statements in turn, turns their rows into a Prioridades and passes it to decidir, which touches
 * no database and builds the question. Priority 0 means "no row" throughout, and decidir replaces
 * it with the half's own destination. The release state of the chamber is reported beside the
 * decision and does not influence it.
 */
#include "addressing/DestinoCamara.h"

#include "data/Connection.h"
#include "data/Query.h"

QString DestinoCamara::mensagemCamaraNaoLiberada()
{
    return QStringLiteral("Atenção! Câmara não esta liberada no Sistema");
}

QString DestinoCamara::sqlCamaraLiberada()
{
    // A row here means the chamber is NOT released: it is found when the latest opening on a date
    // other than the slaughter date has liberada = 0. A chamber without such an opening gives no
    // row and so is not reported.
    return QStringLiteral(
        "SELECT ca.descricao\n"
        "  FROM KOLMA_PEC.HISTORICO_ABERTURA_CAMARA C, KOLMA_MAT.CAMARA CA, KOLMA_MAT.ENDERECO_ALMOXARIFADO "
        "E\n"
        " WHERE c.id_camara = CA.id_camara\n"
        "   and c.liberada = 0\n"
        "   and ca.id_camara = E.ID_CAMARA\n"
        "   AND E.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO\n"
        "   and c.data_abate = (select max(c2.data_abate) from KOLMA_PEC.HISTORICO_ABERTURA_CAMARA C2\n"
        "                        WHERE CA.id_camara = c2.id_camara and c2.data_abate <> :DATA_ABATE)");
}

QString DestinoCamara::sqlBuscaMenorPrioridadeCamara()
{
    // Joins a record to the destination of one of its halves. %1 is the address column and %2 the
    // destination column, so the same text serves both the A and B columns. It ends inside the
    // WHERE, which lets the callers append further conditions starting with "and".
    const QString porBanda = QStringLiteral(
        "  from kolma_mat.camara c, kolma_pec.registro_abate r, kolma_mat.endereco_almoxarifado e, "
        "kolma_pec.destino_abate d\n"
        " where r.%1 = e.id_endereco_almoxarifado and e.id_camara = c.id_camara\n"
        "   and d.id_destino_abate = r.%2\n");
    const QString a =
        porBanda.arg(QStringLiteral("id_endereco_almoxarifado"), QStringLiteral("procedencia_classfinal"));
    const QString b = porBanda.arg(QStringLiteral("id_endereco_almoxarifado_b"),
                                   QStringLiteral("procedencia_classfinal_b"));
    // The two subqueries count differently on purpose of the result: qtde_registro_camara includes
    // the record being stored, while the minimum priority leaves that record out, both halves of
    // it. With no other record at the address the minimum is null and no row comes back. Several
    // destinations can share the minimum priority, and the final order decides which of them is
    // read first.
    return QStringLiteral("select d.prioridade, d.sigla, d.descricao,\n"
                          "       (select sum(tmp.registro)\n"
                          "          from (select 1 registro\n") +
           a +
           QStringLiteral("   and r.data_abate = :DATA_ABATE and r.id_endereco_almoxarifado = "
                          ":id_endereco_almoxarifado\n"
                          "                union all\n"
                          "                select 1 registro\n") +
           b +
           QStringLiteral("   and r.data_abate = :DATA_ABATE and r.id_endereco_almoxarifado_b = "
                          ":id_endereco_almoxarifado) "
                          "tmp) qtde_registro_camara\n"
                          "  from kolma_pec.destino_abate d\n"
                          " where d.ativo = 1\n"
                          "   and d.tipo_destino = 'P'\n"
                          "   and d.prioridade = (select min(tmp.prioridade)\n"
                          "                         from (select d.prioridade prioridade\n") +
           a +
           QStringLiteral("   and r.id_registro_abate <> :id_registro_abate\n"
                          "   and r.data_abate = :DATA_ABATE and r.id_endereco_almoxarifado = "
                          ":id_endereco_almoxarifado\n"
                          "                               union all\n"
                          "                               select min(d.prioridade) prioridade\n") +
           b +
           QStringLiteral("   and r.id_registro_abate <> :id_registro_abate\n"
                          "   and r.data_abate = :DATA_ABATE and r.id_endereco_almoxarifado_b = "
                          ":id_endereco_almoxarifado) "
                          "tmp)\n"
                          " order by d.id_destino_abate");
}

QString DestinoCamara::sqlProcedenciaRebaixada()
{
    // The database function names the downgraded destination for the chamber, day and half. If it
    // returns null the comparison matches nothing, and the caller sees priority 0.
    return QStringLiteral("SELECT d.descricao, d.prioridade, d.sigla\n"
                          "  FROM kolma_mat.endereco_almoxarifado e, kolma_pec.destino_abate d\n"
                          " where d.id_destino_abate = "
                          "kolma_pec.pkg_historico_anomalia_procedencia_rebaixada_camara(e.id_camara, "
                          ":data_abate, :banda)\n"
                          "   and id_endereco_almoxarifado = :id_endereco_almoxarifado");
}

QString DestinoCamara::sqlDestinoOrigem()
{
    return QStringLiteral("select d.prioridade, d.sigla, d.descricao\n"
                          "  from kolma_pec.destino_abate d\n"
                          " where d.id_destino_abate = :id_destino_abate");
}

// The half's destination as the plant stored it with the half (the working copy does not see
// what the database computed on writing).
QString DestinoCamara::sqlProcedenciaRegistro()
{
    return QStringLiteral("select r.procedencia_classfinal, r.procedencia_classfinal_b\n"
                          "  from kolma_pec.registro_abate r\n"
                          " where r.id_registro_abate = :id_registro_abate");
}

DestinoCamara::Resultado DestinoCamara::decidir(const Prioridades& p)
{
    Resultado r;
    // A downgrade already in force for the chamber takes precedence over the half's own
    // destination as the yardstick.
    Destino referencia = p.rebaixado.prioridade != 0 ? p.rebaixado : p.proprio;
    const Destino camara = p.camara.prioridade != 0 ? p.camara : p.proprio;
    r.siglaDestino = camara.sigla;
    r.siglaMenorPrioridade = camara.sigla;
    // The half being stored is already in this count, so a value of 1 means it is alone at the
    // address and there is nothing to compare.
    if (p.qtdeRegistroCamara > 1) {
        // The address is more demanding than the product: with camara 1 and referencia 3 the
        // operator is asked about downgrading everything there, and the reasons priority becomes 3
        // - 1 = 2.
        if (camara.prioridade < referencia.prioridade) {
            r.pergunta =
                QStringLiteral("Produto não atende requisitos do destino definido para esta câmara ( ") +
                camara.descricao + QStringLiteral("  ). ") + QStringLiteral("\r") +
                QStringLiteral("Todos os produtos endereçados nesta câmara serão desclassificados ( ") +
                referencia.descricao + QStringLiteral(" ),") + QStringLiteral("\r") +
                QStringLiteral(" deseja continuar?");
        } else if (p.proprio.prioridade < camara.prioridade) {
            // The opposite case: the half is better than the address. With proprio 1, camara 3 and
            // no downgrade, only this product loses its destination.
            r.pergunta = QStringLiteral("Produto habilitado para ") + p.proprio.descricao +
                         QStringLiteral(", não atende requisitos do destino para esta câmara ") +
                         QStringLiteral("\r") + QStringLiteral("Este produto será desclassificado ( ") +
                         referencia.descricao + QStringLiteral(" ),  deseja continuar?");
            // Only the priority moves to the address's level, so 3 gives reasons priority 2 here
            // as well. The reasons are then checked against the half's own code instead of the
            // address's.
            referencia.prioridade = camara.prioridade;
            r.siglaDestino = p.proprio.sigla;
        }
    }
    // Computed even when nothing is asked. If no destination was found at all, this is 0 - 1 = -1.
    r.prioridadeMotivos = referencia.prioridade - 1;
    return r;
}

namespace {
// Advances to the first row and leaves the query there, so the caller can still read other columns
// of that row. No row leaves the default priority 0.
DestinoCamara::Destino destino(Query& q)
{
    DestinoCamara::Destino d;
    if (q.next()) {
        d.prioridade = q.value(QStringLiteral("PRIORIDADE")).toInt();
        d.sigla = q.value(QStringLiteral("SIGLA")).toString();
        d.descricao = q.value(QStringLiteral("DESCRICAO")).toString();
    }
    return d;
}
} // namespace

DestinoCamara::Resultado DestinoCamara::avaliar(Connection& c, const Entrada& en)
{
    const int endereco = en.idEndereco.isNull() ? 0 : en.idEndereco.toInt();
    const int registro = en.idRegistroAbate.toInt();

    Query liberada(c, sqlCamaraLiberada());
    liberada.bind(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), endereco);
    liberada.bind(QStringLiteral("DATA_ABATE"), en.dataAbate);
    liberada.exec();
    // The statement selects unreleased chambers, hence a found row sets the flag. The remaining
    // checks still run.
    const bool naoLiberada = liberada.next();

    Prioridades p;
    Query camara(c, sqlBuscaMenorPrioridadeCamara());
    camara.bind(QStringLiteral("DATA_ABATE"), en.dataAbate);
    camara.bind(QStringLiteral("id_endereco_almoxarifado"), endereco);
    camara.bind(QStringLiteral("id_registro_abate"), registro);
    camara.exec();
    p.camara = destino(camara);
    // Read from the row destino() has just moved to. Without a row there is nothing to read, and a
    // count of 0 keeps decidir from asking.
    p.qtdeRegistroCamara = camara.isActive() && p.camara.prioridade != 0
                               ? camara.value(QStringLiteral("QTDE_REGISTRO_CAMARA")).toDouble()
                               : 0;

    Query rebaixada(c, sqlProcedenciaRebaixada());
    rebaixada.bind(QStringLiteral("data_abate"), en.dataAbate);
    rebaixada.bind(QStringLiteral("banda"), en.banda);
    rebaixada.bind(QStringLiteral("id_endereco_almoxarifado"), endereco);
    rebaixada.exec();
    p.rebaixado = destino(rebaixada);

    Query procedencia(c, sqlProcedenciaRegistro());
    procedencia.bind(QStringLiteral("id_registro_abate"), registro);
    procedencia.exec();
    QVariant idDestino;
    // Any banda other than "B" reads the A column.
    if (procedencia.next())
        idDestino =
            procedencia.value(en.banda == QLatin1String("B") ? QStringLiteral("PROCEDENCIA_CLASSFINAL_B")
                                                             : QStringLiteral("PROCEDENCIA_CLASSFINAL"));
    Query origem(c, sqlDestinoOrigem());
    // A half without a stored destination looks up id 0; if that finds no row, proprio keeps
    // priority 0.
    origem.bind(QStringLiteral("id_destino_abate"), idDestino.isNull() ? 0 : idDestino.toInt());
    origem.exec();
    p.proprio = destino(origem);

    Resultado r = decidir(p);
    // Set last because decidir returns a fresh Resultado that knows nothing of the release state.
    r.camaraNaoLiberada = naoLiberada;
    return r;
}
