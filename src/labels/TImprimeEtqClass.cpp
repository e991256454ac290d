/*
 * Prints the labels of one badge on the configured printers and registers the printing.
 * imprimirEtiquetas() reads the layout's data query, wraps it with the piece filter of each Config
 * entry and sends it down one of two paths. A template layout goes to TParametrosEtiquetaList;
 * otherwise a statement is built from the layout's field rows and its lines are written to the
 * port. Both paths require the same three parameters in the query. Registration comes last, after
 * the printers have been served without an exception.
 */
#include "labels/TImprimeEtqClass.h"

#include "data/AppError.h"
#include "data/Rotinas7.h"
#include "data/SqlText.h"
#include "labels/LayoutCampos.h"
#include "labels/ProgressoEtiquetas.h"
#include "labels/SaidaImpressora.h"
#include "labels/TParametrosEtiquetaList.h"
#include "platform/Log.h"

#include <QThread>

namespace {
const QString kBanda = QStringLiteral("BANDA");

// Names the type of a job value for the template's parameter list: a QDate gives Date, an int
// gives Int32. Types not listed, as well as an empty variant, give Other.
FieldType tipoDe(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return FieldType::String;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::Int:
        return FieldType::Int32;
    case QMetaType::LongLong:
        return FieldType::Int64;
    case QMetaType::Double:
        return FieldType::Float;
    default:
        return FieldType::Other;
    }
}
} // namespace

namespace {
// Runs the layout's field rows through MontarCampoEtiqueta on one shared string. On an error that
// string may be left half built, so a caller that keeps it must clear it. The message gets a
// prefix telling that the formatting failed, not the printing.
void montarCampos(Query& q_campos, int layout, const QList<FieldInfo>& colunas, QString& sql)
{
    q_campos.bind(QStringLiteral("ID_LAYOUT_EXP"), layout);
    q_campos.exec();
    try {
        while (q_campos.next()) {
            const LayoutCampos::Campo campo = LayoutCampos::campoDaLinha(
                q_campos.value(QStringLiteral("TIPO")), q_campos.value(QStringLiteral("CONTEUDO")),
                q_campos.value(QStringLiteral("FORMATO")), q_campos.value(QStringLiteral("TAMANHO")),
                q_campos.value(QStringLiteral("ORDEM_REGISTRO")));
            LayoutCampos::MontarCampoEtiqueta(campo, colunas, sql);
        }
    } catch (const AppError& erro) {
        throw AppError(QStringLiteral("Atenção erro ao formatar etiqueta ") + erro.message());
    }
}
} // namespace

// Builds the same field text as a print does, but with its own query and string, so no port is
// opened and no print state is touched.
QString TImprimeEtqClass::montarLayoutCampos(Connection& conexao, int layout, const QList<FieldInfo>& colunas)
{
    Query q_campos(conexao, LayoutCampos::sqlCampos());
    QString sql;
    montarCampos(q_campos, layout, colunas, sql);
    return sql;
}

TImprimeEtqClass::TImprimeEtqClass(Connection& conexao, PrinterPorts& portas)
    : m_conexao(conexao), m_portas(portas), q_SQL(conexao), q_campos(conexao, LayoutCampos::sqlCampos())
{
}

TImprimeEtqClass::~TImprimeEtqClass() = default;

QString TImprimeEtqClass::sqlLayout()
{
    return QStringLiteral("select sql\n"
                          "      ,novo_layout\n"
                          "  from kolma_ven.layout_exp l\n"
                          " where l.id_layout_exp = :id_layout_exp\n"
                          "   and l.ativo = 1");
}

// The piece list goes into the text as it is, so it must be a comma-separated SQL list with at
// least one value, and the data query must return an ORIGEM column. Pieces "1,2" end as WHERE
// ORIGEM IN (1,2).
QString TImprimeEtqClass::sqlFiltroPecas(const QString& consulta, const QString& pecas)
{
    // The line break keeps a trailing comment of the data query from swallowing the filter.
    return QStringLiteral("SELECT T.*                                          FROM (") + consulta +
           QStringLiteral("\n ) T           ") + QStringLiteral(" WHERE ORIGEM IN (") + pecas +
           QStringLiteral(")      ");
}

// Fails before the statement runs, naming the first absent parameter in the order CRACHA,
// DATA_ABATE, EMPRESA.
void TImprimeEtqClass::exigirParametros(const QString& sql)
{
    const QStringList nomes = SqlText(sql).parameterNames();
    for (const QString& obrigatorio :
         {QStringLiteral("CRACHA"), QStringLiteral("DATA_ABATE"), QStringLiteral("EMPRESA")}) {
        if (!nomes.contains(obrigatorio))
            throw AppError(QStringLiteral("Parâmetro '%1' não encontrado.").arg(obrigatorio));
    }
}

void TImprimeEtqClass::vincular(Query& q, const QVariantMap& parametros)
{
    // The three the data query must have, and :BANDA only where it has it; a parameter the job
    // does not know stays without a value, which fails the statement.
    exigirParametros(q.sql());
    const QStringList nomes = SqlText(q.sql()).parameterNames();
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it) {
        if (nomes.contains(it.key()))
            q.bind(it.key(), it.value());
    }
}

// Serves each Config entry in turn. An empty pPorta means every configured port; otherwise only
// the entries of that port print. With ports P1 and P2 configured and pPorta "P2", the P1 entry is
// skipped.
void TImprimeEtqClass::imprimirEtiquetas(ProgressoEtiquetas* pProgresso, const QString& pCodigoBarras,
                                         bool pUltima, bool pSegundaVia, const QString& pPorta,
                                         const QString& pBanda)
{
    const int copias = pUltima ? 1 : QtdeEtiqueta;

    QString consulta;
    bool template_ = false;
    {
        Query l(m_conexao, sqlLayout());
        l.bind(QStringLiteral("id_layout_exp"), IDLayout);
        l.exec();
        // An unknown or inactive layout gives no row, so the query stays empty. The first entry to
        // be printed then fails on the missing CRACHA parameter.
        if (l.next()) {
            const QVariant s = l.value(QStringLiteral("SQL"));
            consulta = s.isNull() ? QString() : s.toString();
            template_ = l.value(QStringLiteral("NOVO_LAYOUT")).toInt() == 1;
        }
    }
    // A blank half stands for both: "" becomes "AB", while "A" stays "A".
    const QString banda = pBanda.trimmed().isEmpty() ? QStringLiteral("AB") : pBanda;
    const int empresa = EmpresaAtual(m_conexao);
    m_resumo.clear();

    for (const TLayoutEtq& entrada : std::as_const(Config)) {
        if (entrada.Porta.isEmpty() || (!pPorta.isEmpty() && entrada.Porta != pPorta))
            continue;
        // An empty list would turn the filter into IN (), which is not valid SQL.
        if (entrada.Pecas.isEmpty())
            continue;
        const QString wrapper = sqlFiltroPecas(consulta, entrada.Pecas);
        QVariantMap parametros{{QStringLiteral("CRACHA"), pCodigoBarras.trimmed()},
                               {QStringLiteral("DATA_ABATE"), DataAbate},
                               {QStringLiteral("EMPRESA"), empresa}};
        // The template path passes this map on whole, without the filter in vincular(), so the
        // half is added only where the query asks for it.
        if (SqlText(wrapper).parameterNames().contains(kBanda))
            parametros.insert(kBanda, banda);
        try {
            if (template_) {
                // The other path makes this check inside vincular(), which templates do not pass
                // through.
                exigirParametros(wrapper);
                ImprimirEtiquetaTemplate(pProgresso, parametros, entrada.Porta, wrapper, IDLayout);
            } else {
                imprimirLayoutCampos(pProgresso, entrada, wrapper, parametros, copias);
            }
        } catch (const std::exception& falha) {
            // The operator is told; the log keeps which printer and label it was.
            qCInfo(lcPrinter).noquote()
                << "etiqueta não impressa: porta" << entrada.Porta << "crachá" << pCodigoBarras.trimmed()
                << "banda" << banda << "-" << QString::fromUtf8(falha.what());
            // Rethrowing ends the loop: later entries are not printed and the label is not
            // registered, though earlier ports may already have printed.
            throw;
        }
        // Two entries with 2 copies give, for instance, "P1 peças 1,2 x2; P2 peças 3 x2".
        m_resumo += (m_resumo.isEmpty() ? QString() : QStringLiteral("; ")) + entrada.Porta +
                    QStringLiteral(" peças ") + entrada.Pecas + QStringLiteral(" x") +
                    QString::number(copias);
    }

    if (ExecRegistraImpressao)
        RegistrarImpressaoEtiqueta(pCodigoBarras, pSegundaVia, empresa, DataAbate);
}

// Prints one entry in two stages. The data query runs first to learn its columns, from which the
// field statement is built; that statement then runs once for each copy. Any exception discards
// the output, empties FTempSQL and goes on to the caller.
void TImprimeEtqClass::imprimirLayoutCampos(ProgressoEtiquetas* pProgresso, const TLayoutEtq& entrada,
                                            const QString& wrapper, const QVariantMap& parametros, int copias)
{
    // Declared outside the try so that the catch block can still discard it.
    SaidaImpressora saida(m_portas, entrada.Porta);
    try {
        saida.abrir();
        q_SQL.setSql(wrapper);
        vincular(q_SQL, parametros);
        // Only the column names and types are wanted from this run; no row is read.
        q_SQL.exec();
        const QList<FieldInfo> colunas = q_SQL.fields();

        montarCampos(q_campos, IDLayout, colunas, FTempSQL);
        q_SQL.setSql(LayoutCampos::completar(FTempSQL, wrapper));
        // The statement text has changed, so the parameters are checked and bound again.
        vincular(q_SQL, parametros);

        if (pProgresso) {
            pProgresso->mostrarLegenda(true);
            pProgresso->mostrarBarra(true);
            pProgresso->iniciar(copias);
        }
        for (int passe = 0; passe < copias; ++passe) {
            // One pass: every row of the statement, in the order the data query gives them.
            q_SQL.exec();
            // A new Passagem for each copy, so nothing it keeps from one copy's rows carries over
            // to the next.
            LayoutCampos::Passagem passagem(q_SQL.fields());
            QVariantList valores;
            while (q_SQL.next()) {
                // The list is reused between rows; without the clear, a row's values would follow
                // those of the row before and the positions would no longer match the columns.
                valores.clear();
                for (int i = 0; i < q_SQL.fields().size(); ++i)
                    valores << q_SQL.value(i);
                for (const QString& linha : passagem.linhas(valores))
                    saida.escreverLinha(linha);
                if (pProgresso)
                    pProgresso->avancar();
            }
            // The pause follows each copy, the last included, and holds the calling thread: 3
            // copies add 600 ms.
            QThread::msleep(200);
        }
        if (pProgresso) {
            pProgresso->mostrarLegenda(false);
            pProgresso->mostrarBarra(false);
        }
        // Runs before fechar(), so a failure here still reaches the catch block and descartar().
        if (ExecLayoutImpressaoDataUtilizacao)
            SetarDataUtilizacaoLayout(m_conexao, IDLayout);
        saida.fechar();
    } catch (...) {
        saida.descartar();
        // Text left behind would still be in the string when the next label's fields are built
        // into it.
        FTempSQL.clear();
        throw;
    }
    FTempSQL.clear();
}

// Copies the job's values into a typed list and leaves the printing to it. The type comes from the
// value itself, so a value must go into the map with its real type: a date put in as text would be
// declared String.
bool TImprimeEtqClass::ImprimirEtiquetaTemplate(ProgressoEtiquetas* pProgresso, const QVariantMap& parametros,
                                                const QString& porta, const QString& sql, int layout)
{
    TParametrosEtiquetaList lista(m_conexao, m_portas);
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        lista.Add(TParametrosEtiqueta{it.key(), it.value(), tipoDe(it.value())});
    return lista.ImprimirLayoutZPL(porta, sql, pProgresso, layout);
}

// A first printing is marked by the badge's first four characters, so badge 01234 also marks the
// other rows of that day and company whose badge starts with 0123. The second copy passes the
// whole badge to the database function.
void TImprimeEtqClass::RegistrarImpressaoEtiqueta(const QString& cracha, bool segundaVia, int empresa,
                                                  const QDate& dataAbate)
{
    // The second copy's block (with its fallback to a first printing) is the plant's function.
    Query q(m_conexao, segundaVia ? QStringLiteral("SELECT KOLMA_PEC.REGISTRAR_IMPRESSAO_ETIQUETA(:CRACHA, "
                                                   ":DATA_ABATE, :CODIGO_EMPRESA, 1)")
                                  : QStringLiteral("UPDATE KOLMA_PEC.REGISTRO_ABATE\n"
                                                   "   SET IMPRIMIU = 1 ,\n"
                                                   "       PROCEDENCIA_IMPRESSAO   = PROCEDENCIA_FINAL ,\n"
                                                   "       PROCEDENCIA_IMPRESSAO_B = PROCEDENCIA_FINAL_B\n"
                                                   " WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)\n"
                                                   "   AND DATA_ABATE     = :DATA_ABATE\n"
                                                   "   AND CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // Both statements use the same three parameter names, so one set of binds serves either.
    q.bind(QStringLiteral("CRACHA"), cracha);
    q.bind(QStringLiteral("DATA_ABATE"), dataAbate);
    q.bind(QStringLiteral("CODIGO_EMPRESA"), empresa);
    q.exec();
}

// The SELECT is run for what the database function does; its result is not read.
void TImprimeEtqClass::SetarDataUtilizacaoLayout(Connection& conexao, int layout)
{
    Query q(conexao, QStringLiteral("SELECT kolma_ven.pkg_layout_exp_setar_data_utilizacao(:id_layout_exp)"));
    q.bind(QStringLiteral("id_layout_exp"), layout);
    q.exec();
}
