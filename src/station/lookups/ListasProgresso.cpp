/*
 * Keeps a station's progress lists up to date: the classified carcasses still to be weighed, the
 * last classified sequence, and the counts by lot and species. The filter callback is asked at
 * each refresh, so a new day or company takes effect at the next one. A single-shot timer
 * refreshes everything shortly after a save, while a repeating one rereads only the carcasses and
 * keeps the operator's row. Refreshes run by the timers absorb AppError; direct calls to the
 * refresh methods let it through.
 */
#include "station/lookups/ListasProgresso.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Rotinas7.h"
#include "platform/Log.h"

ListasProgresso::ListasProgresso(Connection& connection, QObject* parent)
    : QObject(parent),
      Q_CarcacasClassificadas(QStringLiteral("Q_CarcacasClassificadas"), sqlCarcacasClassificadas()),
      Q_UltimaClassificacao(QStringLiteral("Q_UltimaClassificacao"), sqlUltimaClassificacao()),
      Q_Classificados(QStringLiteral("Q_Classificados"), sqlClassificados()),
      Q_AClassificar(QStringLiteral("Q_AClassificar"), sqlAClassificar()), m_connection(connection)
{
    // Starting an active timer begins its wait again, so a quick run of saves ends in one refresh,
    // kPausaLinha after the last.
    TimerListasGravacao.setSingleShot(true);
    TimerListasGravacao.setInterval(kPausaLinha);
    connect(&TimerListasGravacao, &QTimer::timeout, this, [this] {
        // Never inside a save's transaction (a dialog of the save may be open): a failing read
        // there would take the save down with it.
        if (m_connection.inTransaction()) {
            // The timer is single-shot and has just fired, so without this restart the refresh
            // would be lost. It keeps coming back until the transaction has ended.
            TimerListasGravacao.start();
            return;
        }
        atualizarEmSegundoPlano([this] { AtualizaListasClassificacao(); });
    });
    // This sets only the period; the timer ticks once it is started. Its refresh leaves the last
    // sequence and the lot counts alone.
    TimerClassificados.setInterval(kIntervaloAtualizacao);
    connect(&TimerClassificados, &QTimer::timeout, this,
            [this] { atualizarEmSegundoPlano([this] { atualizarCarcacasClassificadas(); }); });
}

// The first SELECT serves plants with UTILIZA_DESCLASSIFICACAO_BANDA = 0, the other four those
// with 1. A null or zero weight counts as missing: with PESO1 = 120 and PESO2 = 0, half A is gone
// and half B still listed. A half has either no weighing or one, so UNION ALL can't list it twice.
// Half B has its own date, destination and CLASSIFICADO_DIF_BANDA_B. A half without a destination
// stays, with a null SIGLA, while a whole carcass falls back on its lot's destination.
QString ListasProgresso::sqlCarcacasClassificadas()
{
    // Whole carcasses on plants that classify them whole; halves A and B on per-half plants,
    // each while its own weight is missing: the halves without a weighing (a partial index holds
    // them) and those whose weighing lacks the half's weight (found from the weighings, never by
    // probing every weighed half of the day). Both halves of a carcass saved within one second
    // share the time: half B, always saved after half A, comes first, so the order is total and
    // the newest row is the half saved last.
    return QStringLiteral(
        "SELECT TMP.*\n"
        "  FROM (SELECT R.SEQUENCIA_ABATE,\n"
        "               R.ID_REGISTRO_ABATE,\n"
        "               TO_CHAR(R.DATA_CLASSIFICACAO, 'HH24:MI:SS') HORA_CLASSIFICACAO,\n"
        "               'AB' BANDA,\n"
        "               R.DATA_CLASSIFICACAO,\n"
        "               DA.SIGLA\n"
        "          FROM KOLMA_PEC.REGISTRO_ABATE R, KOLMA_PEC.LOTE_ABATE L, KOLMA_PEC.ORDEM_COMPRA_GADO O,\n"
        "               KOLMA_PEC.PARAMETROS P, KOLMA_PEC.DESTINO_ABATE DA\n"
        "         WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        "           AND L.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
        "           AND O.CODIGO_EMPRESA = :codigo_empresa\n"
        "           AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA\n"
        "           AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 0\n"
        "           AND R.DATA_ABATE = :data_abate\n"
        "           AND R.ID_CARCACA_PESAGEM IS NULL\n"
        "           AND R.CLASSIFICADO = 1\n"
        "           AND COALESCE(R.CLASSIFICADO_DIF, 0) = :classificado_dif\n"
        "           AND COALESCE(R.PROCEDENCIA_FINAL,L.ID_DESTINO_ABATE) = DA.ID_DESTINO_ABATE\n"
        "        UNION ALL\n"
        "        SELECT R.SEQUENCIA_ABATE,\n"
        "               R.ID_REGISTRO_ABATE,\n"
        "               TO_CHAR(R.DATA_CLASSIFICACAO, 'HH24:MI:SS') HORA_CLASSIFICACAO,\n"
        "               'A' BANDA,\n"
        "               R.DATA_CLASSIFICACAO,\n"
        "               DA.SIGLA\n"
        "          FROM KOLMA_PEC.REGISTRO_ABATE R\n"
        "               LEFT JOIN KOLMA_PEC.DESTINO_ABATE DA ON R.PROCEDENCIA_FINAL = DA.ID_DESTINO_ABATE,\n"
        "               KOLMA_PEC.LOTE_ABATE L, KOLMA_PEC.ORDEM_COMPRA_GADO O, KOLMA_PEC.PARAMETROS P\n"
        "         WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        "           AND L.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
        "           AND O.CODIGO_EMPRESA = :codigo_empresa\n"
        "           AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA\n"
        "           AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1\n"
        "           AND R.DATA_ABATE = :data_abate\n"
        "           AND R.CLASSIFICADO = 1\n"
        "           AND COALESCE(R.CLASSIFICADO_DIF, 0) = :classificado_dif\n"
        "           AND R.ID_CARCACA_PESAGEM IS NULL\n"
        "        UNION ALL\n"
        "        SELECT R.SEQUENCIA_ABATE,\n"
        "               R.ID_REGISTRO_ABATE,\n"
        "               TO_CHAR(R.DATA_CLASSIFICACAO, 'HH24:MI:SS') HORA_CLASSIFICACAO,\n"
        "               'A' BANDA,\n"
        "               R.DATA_CLASSIFICACAO,\n"
        "               DA.SIGLA\n"
        "          FROM KOLMA_PEC.REGISTRO_ABATE R\n"
        "               LEFT JOIN KOLMA_PEC.DESTINO_ABATE DA ON R.PROCEDENCIA_FINAL = DA.ID_DESTINO_ABATE,\n"
        "               KOLMA_PEC.LOTE_ABATE L, KOLMA_PEC.ORDEM_COMPRA_GADO O, KOLMA_PEC.PARAMETROS P\n"
        "         WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        "           AND L.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
        "           AND O.CODIGO_EMPRESA = :codigo_empresa\n"
        "           AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA\n"
        "           AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1\n"
        "           AND R.DATA_ABATE = :data_abate\n"
        "           AND R.CLASSIFICADO = 1\n"
        "           AND COALESCE(R.CLASSIFICADO_DIF, 0) = :classificado_dif\n"
        "           AND R.ID_CARCACA_PESAGEM = ANY (ARRAY(SELECT CP.ID_CARCACA_PESAGEM\n"
        "                                                   FROM KOLMA_PEC.CARCACA_PESAGEM CP\n"
        "                                                  WHERE COALESCE(CP.PESO1,0) = 0))\n"
        "        UNION ALL\n"
        "        SELECT R.SEQUENCIA_ABATE,\n"
        "               R.ID_REGISTRO_ABATE,\n"
        "               TO_CHAR(R.DATA_CLASS_BANDA_B, 'HH24:MI:SS') HORA_CLASSIFICACAO,\n"
        "               'B' BANDA,\n"
        "               R.DATA_CLASS_BANDA_B DATA_CLASSIFICACAO,\n"
        "               DA.SIGLA\n"
        "          FROM KOLMA_PEC.REGISTRO_ABATE R\n"
        "               LEFT JOIN KOLMA_PEC.DESTINO_ABATE DA ON R.PROCEDENCIA_FINAL_B = "
        "DA.ID_DESTINO_ABATE,\n"
        "               KOLMA_PEC.LOTE_ABATE L, KOLMA_PEC.ORDEM_COMPRA_GADO O, KOLMA_PEC.PARAMETROS P\n"
        "         WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        "           AND L.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
        "           AND O.CODIGO_EMPRESA = :codigo_empresa\n"
        "           AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA\n"
        "           AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1\n"
        "           AND R.DATA_ABATE = :data_abate\n"
        "           AND R.CLASSIFICADO_BANDA_B = 1\n"
        "           AND COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) = :classificado_dif\n"
        "           AND R.ID_CARCACA_PESAGEM IS NULL\n"
        "        UNION ALL\n"
        "        SELECT R.SEQUENCIA_ABATE,\n"
        "               R.ID_REGISTRO_ABATE,\n"
        "               TO_CHAR(R.DATA_CLASS_BANDA_B, 'HH24:MI:SS') HORA_CLASSIFICACAO,\n"
        "               'B' BANDA,\n"
        "               R.DATA_CLASS_BANDA_B DATA_CLASSIFICACAO,\n"
        "               DA.SIGLA\n"
        "          FROM KOLMA_PEC.REGISTRO_ABATE R\n"
        "               LEFT JOIN KOLMA_PEC.DESTINO_ABATE DA ON R.PROCEDENCIA_FINAL_B = "
        "DA.ID_DESTINO_ABATE,\n"
        "               KOLMA_PEC.LOTE_ABATE L, KOLMA_PEC.ORDEM_COMPRA_GADO O, KOLMA_PEC.PARAMETROS P\n"
        "         WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
        "           AND L.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
        "           AND O.CODIGO_EMPRESA = :codigo_empresa\n"
        "           AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA\n"
        "           AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1\n"
        "           AND R.DATA_ABATE = :data_abate\n"
        "           AND R.CLASSIFICADO_BANDA_B = 1\n"
        "           AND COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) = :classificado_dif\n"
        "           AND R.ID_CARCACA_PESAGEM = ANY (ARRAY(SELECT CP.ID_CARCACA_PESAGEM\n"
        "                                                   FROM KOLMA_PEC.CARCACA_PESAGEM CP\n"
        "                                                  WHERE COALESCE(CP.PESO2,0) = 0))) TMP\n"
        " ORDER BY TMP.DATA_CLASSIFICACAO DESC, TMP.SEQUENCIA_ABATE DESC, TMP.BANDA DESC, "
        "TMP.ID_REGISTRO_ABATE DESC");
}

// A record qualifies once either half has a classification time. The placeholders are the three of
// sqlCarcacasClassificadas, so parametrosCarcacas() can feed both statements; keep the names in
// step.
QString ListasProgresso::sqlUltimaClassificacao()
{
    // Only the first row is shown: the server sends that one (the sequence breaks ties).
    return QStringLiteral(
        "select r.sequencia_abate\n"
        "  from kolma_pec.registro_abate r\n"
        " where r.codigo_empresa = :codigo_empresa\n"
        "   and r.data_abate = :data_abate\n"
        "   and ((r.data_classificacao is not null) or (r.data_class_banda_b is not null))\n"
        "   and COALESCE(r.classificado_dif,0) = :classificado_dif\n"
        " order by r.data_classificacao  desc, r.sequencia_abate desc\n"
        " LIMIT 1");
}

// count() skips nulls, so a lot with nothing weighed still appears, with 0. For 30 records of
// which 12 have a weighing, this gives 12 and sqlAClassificar gives 18. The outer sum merges
// groups that share a lot number and species name, and the cast brings PostgreSQL's numeric sum
// back to an integer. A record whose species is unknown keeps its place under a null GENERO.
QString ListasProgresso::sqlClassificados()
{
    // The day's records counted by lot and species first; lot number and species name come after,
    // so no other day's lot is read. count(R.ID_CARCACA_PESAGEM) is the weighings' count: the
    // foreign key makes every linked weighing exist.
    return QStringLiteral("SELECT L.NUMERO_LOTE LOTE,\n"
                          "       E.DESCRICAO GENERO,\n"
                          "       sum(T.QTDE)::bigint QTDE\n"
                          "  FROM (SELECT R.ID_LOTE_ABATE,\n"
                          "               R.ID_ESPECIE,\n"
                          "               count(R.ID_CARCACA_PESAGEM) QTDE\n"
                          "          FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                          "         WHERE R.CODIGO_EMPRESA = :pCodigoEmpresa\n"
                          "           AND R.DATA_ABATE = :pDataAbate\n"
                          "         GROUP BY R.ID_LOTE_ABATE, R.ID_ESPECIE) T\n"
                          "       JOIN KOLMA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = T.ID_LOTE_ABATE\n"
                          "       LEFT JOIN KOLMA_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = T.ID_ESPECIE\n"
                          " GROUP BY L.NUMERO_LOTE, E.DESCRICAO\n"
                          " ORDER BY L.NUMERO_LOTE, E.DESCRICAO");
}

// Only records without a weighing are read, so a lot disappears from here once its last carcass is
// weighed, while sqlClassificados goes on listing it. The two lists therefore need not have the
// same rows, though they share columns and order.
QString ListasProgresso::sqlAClassificar()
{
    // As "Classificado": the day's records grouped first.
    return QStringLiteral("SELECT L.NUMERO_LOTE LOTE,\n"
                          "       E.DESCRICAO GENERO,\n"
                          "       sum(T.QTDE)::bigint QTDE\n"
                          "  FROM (SELECT R.ID_LOTE_ABATE,\n"
                          "               R.ID_ESPECIE,\n"
                          "               count(1) QTDE\n"
                          "          FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                          "         WHERE R.CODIGO_EMPRESA = :pCodigoEmpresa\n"
                          "           AND R.DATA_ABATE = :pDataAbate\n"
                          "           AND R.ID_CARCACA_PESAGEM IS NULL\n"
                          "         GROUP BY R.ID_LOTE_ABATE, R.ID_ESPECIE) T\n"
                          "       JOIN KOLMA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = T.ID_LOTE_ABATE\n"
                          "       LEFT JOIN KOLMA_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = T.ID_ESPECIE\n"
                          " GROUP BY L.NUMERO_LOTE, E.DESCRICAO\n"
                          " ORDER BY L.NUMERO_LOTE, E.DESCRICAO");
}

// Asks the filter anew at each call. With no filter set, a default Filtro is used, so the queries
// still run, with its default values.
QVariantMap ListasProgresso::parametrosCarcacas() const
{
    const Filtro f = m_filtro ? m_filtro() : Filtro{};
    return {{QStringLiteral("data_abate"), f.dataAbate},
            {QStringLiteral("codigo_empresa"), f.codigoEmpresa},
            {QStringLiteral("classificado_dif"), f.classificadoDif}};
}

// Reopens the lists one after another without catching anything: if one throws, those after it
// keep their old rows until the next refresh. The result tells the caller whether the lists by lot
// are in use.
bool ListasProgresso::AtualizaListasClassificacao()
{
    const Filtro f = m_filtro ? m_filtro() : Filtro{};
    // The setting is compared as text, so it may be stored as a number or a string. A string with
    // a leading zero would not match.
    const bool listasPorLote =
        LerConfiguracao(m_connection, QStringLiteral("codigo_pais_empresa")).toString() ==
        QString::number(kCodigoPaisListas);
    if (listasPorLote) {
        // These two statements name their placeholders differently from the carcass queries, so
        // parametrosCarcacas() can't serve them.
        const QVariantMap porLote{{QStringLiteral("pCodigoEmpresa"), f.codigoEmpresa},
                                  {QStringLiteral("pDataAbate"), f.dataAbate}};
        Q_Classificados.abrir(m_connection, porLote);
        Q_AClassificar.abrir(m_connection, porLote);
    } else {
        // Closing empties the lists and signals their followers, so no counts from an earlier
        // configuration stay on screen. Closing a list that is already closed does nothing.
        Q_Classificados.fechar();
        Q_AClassificar.fechar();
    }
    Q_UltimaClassificacao.abrir(m_connection, parametrosCarcacas());
    // This leaves the newest half as the current row. Unlike atualizarCarcacasClassificadas, it
    // does not go back to the row the operator was on.
    reabrirCarcacasClassificadas();
    return listasPorLote;
}

void ListasProgresso::reabrirCarcacasClassificadas()
{
    // The list emits its signals inside abrir, so a directly connected slot sees this flag set and
    // can tell a reopening from a move by the operator.
    vAtualizarScroll = true;
    try {
        Q_CarcacasClassificadas.abrir(m_connection, parametrosCarcacas());
    } catch (...) {
        // A failed opening closes the list and may signal too, still under the flag. It has to be
        // lowered before the exception leaves, or later moves by the operator would look like a
        // reopening.
        vAtualizarScroll = false;
        throw;
    }
    vAtualizarScroll = false;
}

// Rereads the carcasses and puts the operator back on the same half. Say the operator is on 41 A
// and 42 A has just been classified: the reopened list starts on 42 A, the first row differs, and
// the loop finds 41 A further down.
void ListasProgresso::atualizarCarcacasClassificadas()
{
    const QString seq = QStringLiteral("SEQUENCIA_ABATE");
    const QString banda = QStringLiteral("BANDA");
    // Sequence and half are read before the reopening, which moves the current row to the first. A
    // closed list gives 0 as the sequence; an open but empty one gives null.
    const QVariant sequencia =
        Q_CarcacasClassificadas.ativa() ? Q_CarcacasClassificadas.valor(seq) : QVariant(0);
    const QVariant bandaAtual = Q_CarcacasClassificadas.valor(banda);
    reabrirCarcacasClassificadas();
    // Compared as text, null and empty text are equal, so a list that was empty and still is also
    // ends here. When the first row is the operator's own, abrir has already made it current and
    // no second move is signalled.
    const bool primeiraIgual = Q_CarcacasClassificadas.valor(0, seq).toString() == sequencia.toString() &&
                               Q_CarcacasClassificadas.valor(0, banda).toString() == bandaAtual.toString();
    if (primeiraIgual)
        return;
    // Both halves of a carcass share the sequence: the half tells the operator's row apart.
    for (int i = 0; i < Q_CarcacasClassificadas.linhas(); ++i) {
        if (Q_CarcacasClassificadas.valor(i, seq).toString() == sequencia.toString() &&
            Q_CarcacasClassificadas.valor(i, banda).toString() == bandaAtual.toString()) {
            Q_CarcacasClassificadas.irPara(i);
            return;
        }
    }
    // The operator's half has left the list, for example because it was weighed. If 41 B is gone
    // but 41 A is still there, 41 A becomes current; if neither is, nothing moves and the first
    // row stays current.
    Q_CarcacasClassificadas.localizar(seq, sequencia);
}

// Both timers share m_refreshFailing, so a success of either ends the outage for both. Two
// failures followed by a success log one warning and one message of recovery. Exceptions other
// than AppError pass through.
void ListasProgresso::atualizarEmSegundoPlano(const std::function<void()>& atualizar)
{
    // A failed refresh says nothing to the operator: a message every 5 s would pile up while
    // the database is away; the next tick tries again. The log says it once per outage.
    try {
        atualizar();
        if (m_refreshFailing)
            qCInfo(lcStation) << "background refresh of the progress lists works again";
        m_refreshFailing = false;
    } catch (const AppError& error) {
        if (!m_refreshFailing)
            qCWarning(lcStation).noquote()
                << "background refresh of the progress lists failed (retried every 5 s):" << error.message();
        m_refreshFailing = true;
    }
}

// Only starts the wait, so the save returns at once and a failing refresh can't be taken for a
// failed save.
void ListasProgresso::atualizarAposGravacao()
{
    TimerListasGravacao.start();
}

void ListasProgresso::adiarAtualizacao()
{
    // Postpones a refresh that is already waiting. Without the test, a call with nothing pending
    // would start a refresh that no save had asked for.
    if (TimerListasGravacao.isActive())
        TimerListasGravacao.start();
}

// Null while the list is closed or has no row. The value dates from the last
// AtualizaListasClassificacao; the periodic refresh does not renew it.
QVariant ListasProgresso::ultimaSequenciaClassificada() const
{
    return Q_UltimaClassificacao.valor(QStringLiteral("SEQUENCIA_ABATE"));
}
