/*
 * Prints one label per row of a template layout's data query. The caller first fills the list
 * through Add; ImprimirLayoutZPL then picks the template text for the workstation's resolution,
 * loads the query, looks up each parameter the SQL names with GetParam, converts it with comTipo
 * and sends every filled template to the port. Missing layouts, empty columns and unknown
 * parameters stop the job before any label goes out. Once the query is chosen, the layout's use is
 * recorded even if a later step throws.
 */
#include "labels/TParametrosEtiquetaList.h"

#include "data/AppError.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "data/SqlText.h"
#include "labels/LayoutTemplate.h"
#include "labels/ProgressoEtiquetas.h"
#include "labels/SaidaImpressora.h"
#include "labels/TImprimeEtqClass.h"

#include <QDate>
#include <QDateTime>

namespace {
bool vazio(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Converts the value to the type declared for the parameter, so text "12" declared Int32 is bound
// as the integer 12. A null becomes a null of that same type, which keeps the type information for
// the bind. Types without a case pass through unchanged.
QVariant comTipo(const TParametrosEtiqueta& p)
{
    const QVariant& v = p.valor;
    switch (p.tipoDados) {
    case FieldType::String:
        return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v.toString());
    case FieldType::Date:
        return v.isNull() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(v.toDate());
    case FieldType::DateTime:
        return v.isNull() ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(v.toDateTime());
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
        return v.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(v.toInt());
    case FieldType::Int64:
        return v.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(v.toLongLong());
    case FieldType::Float:
    case FieldType::Number:
        return v.isNull() ? QVariant(QMetaType::fromType<double>()) : QVariant(v.toDouble());
    default:
        return v;
    }
}
} // namespace

TParametrosEtiquetaList::TParametrosEtiquetaList(Connection& conexao, PrinterPorts& portas)
    : m_conexao(conexao), m_portas(portas)
{
}

void TParametrosEtiquetaList::Add(const TParametrosEtiqueta& valor)
{
    // Stores its own copy, so later changes to the caller's object do not reach the list.
    m_itens << std::make_shared<TParametrosEtiqueta>(valor);
}

const TParametrosEtiqueta& TParametrosEtiquetaList::Get(int indice) const
{
    // The index must lie between 0 and Count() - 1; at() does not turn a bad one into an error the
    // caller could handle.
    return *m_itens.at(indice);
}

const TParametrosEtiqueta* TParametrosEtiquetaList::GetParam(const QString& nome) const
{
    const QString procurado = nome.toUpper();
    for (const auto& item : m_itens) {
        // With duplicate names the one added first wins, since the search stops there.
        if (item->nome.toUpper() == procurado)
            return item.get();
    }
    return nullptr;
}

QString TParametrosEtiquetaList::textoMensagemNaoLocalizado(int layout)
{
    return QStringLiteral("Layout Etiqueta (") + QString::number(layout) +
           QStringLiteral(") não localizado. Por favor verifique.");
}

bool TParametrosEtiquetaList::ImprimirLayoutZPL(const QString& porta, const QString& sql,
                                                ProgressoEtiquetas* progresso, int layout)
{
    const QString n = QString::number(layout);

    // 1. The workstation's printer resolution.
    QString codigo = QStringLiteral("1");
    {
        Query q(m_conexao, LayoutTemplate::sqlResolucao());
        q.bind(QStringLiteral("estacao"), NomeEstacaoTrabalhoCurto());
        q.exec();
        // No row for the station leaves "1", the 203 dpi template. A row holding null gives an
        // empty code instead, which matches no resolution below.
        if (q.next()) {
            const QVariant v = q.value(0);
            codigo = v.isNull() ? QString() : v.toString();
        }
    }

    // 2. The layout.
    Query ql(m_conexao, LayoutTemplate::sqlLayout());
    ql.bind(QStringLiteral("ID_LAYOUT_EXP"), layout);
    ql.exec();
    if (!ql.next())
        throw AppError(textoMensagemNaoLocalizado(layout));
    // Required even when the caller's sql is going to replace it.
    const QVariant sqlLayout = ql.value(QStringLiteral("SQL"));
    if (vazio(sqlLayout))
        throw AppError(QStringLiteral("O campo Comando SQL do Layout Etiqueta (") + n +
                       QStringLiteral(") está vazio. Por favor verifique."));
    const struct {
        const char* codigo;
        const char* coluna;
        const char* dpi;
    } resolucoes[] = {{"1", "LAYOUT_ETIQUETA", "203"},
                      {"2", "LAYOUT_ETIQUETA_300DPI", "300"},
                      {"3", "LAYOUT_ETIQUETA_600DPI", "600"}};
    QString modelo;
    // Only the column of the station's own resolution must be filled: code "2" reads
    // LAYOUT_ETIQUETA_300DPI and never looks at the other two. A code outside the table leaves
    // modelo empty.
    for (const auto& r : resolucoes) {
        if (codigo != QLatin1String(r.codigo))
            continue;
        const QVariant t = ql.value(QLatin1String(r.coluna));
        if (vazio(t))
            throw AppError(QStringLiteral("O campo Código ZPL ") + QLatin1String(r.dpi) +
                           QStringLiteral(" dpi do Layout Etiqueta (") + n +
                           QStringLiteral(") está vazio. Por favor verifique."));
        modelo = t.toString();
    }

    // 3. The data query.
    const QString consulta = sql.isEmpty() ? sqlLayout.toString() : sql;

    // From here on the layout's use is recorded and the gauge hidden, whatever happens.
    struct Fim {
        Connection& conexao;
        ProgressoEtiquetas* progresso;
        int layout;
        // Runs on normal return and on any exception. Because fim is declared before dados, dados
        // is destroyed first and the use date is written after the data query object is gone.
        ~Fim()
        {
            if (progresso)
                progresso->mostrarBarra(false);
            // A destructor is noexcept by default, so an exception leaving it would end the
            // process.
            try {
                TImprimeEtqClass::SetarDataUtilizacaoLayout(conexao, layout);
            } catch (...) {
                // Never hides the job's own outcome.
            }
        }
    } fim{m_conexao, progresso, layout};

    // 4. Parameters.
    Query dados(m_conexao, consulta);
    const SqlText texto(consulta);
    // The SQL decides what is needed: list items it does not name are ignored, while a name
    // missing from the list fails before the query runs.
    for (const QString& nome : texto.parameterNames()) {
        const TParametrosEtiqueta* p = GetParam(nome);
        if (!p)
            throw AppError(QStringLiteral("Parâmetro (") + nome +
                           QStringLiteral(") informado no SQL do Layout de Etiqueta (") + n +
                           QStringLiteral(") não previsto na Rotina de Impressão"));
        dados.bind(nome, comTipo(*p));
    }

    // 5, 6. One label per row.
    dados.exec();
    if (progresso) {
        progresso->iniciar(1);
        progresso->mostrarBarra(true);
    }
    // Refilled for each row in column order, so that valores[i] belongs to dados.fields()[i] when
    // the template is filled.
    QVariantList valores;
    while (dados.next()) {
        valores.clear();
        for (int i = 0; i < dados.fields().size(); ++i)
            valores << dados.value(i);
        // Without a template the rows are still read and the gauge still advances, but nothing is
        // sent.
        if (!modelo.isEmpty())
            SaidaImpressora::EnviarImpressora(
                m_portas, LayoutTemplate::textoEtiqueta(modelo, dados.fields(), valores), porta);
        if (progresso)
            progresso->avancar();
    }
    // A query without rows also ends here, as a success with no labels.
    return true;
}
