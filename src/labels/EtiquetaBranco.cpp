/*
 * Checks layout numbers and prints a layout's labels without carcass data. Printing runs two
 * queries: the layout's own SQL is run first to learn its columns, the field layout built from
 * them completes the SQL, and the completed query gives the rows that become printer lines. The
 * port is opened before all this and closed at the end; a failure on the way discards the output
 * and passes the error on. The layout's date of use is set only after the port has closed.
 */
#include "labels/EtiquetaBranco.h"

#include "data/AppError.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "data/SqlText.h"
#include "labels/LayoutCampos.h"
#include "labels/ProgressoEtiquetas.h"
#include "labels/SaidaImpressora.h"
#include "labels/TImprimeEtqClass.h"

#include <QThread>

namespace {
const QString kTabela = QStringLiteral("KOLMA_VEN.LAYOUT_EXP");

// Throws for the first of the three parameters that the SQL does not name, in the order badge,
// slaughter date, company. The text of a missing or inactive layout comes back empty, names no
// parameter and so fails here at CRACHA.
void exigirParametros(const QString& sql, int layout)
{
    const QStringList nomes = SqlText(sql).parameterNames();
    const QString n = QString::number(layout);
    if (!nomes.contains(QStringLiteral("CRACHA")))
        throw AppError(QStringLiteral("Atenção! Parametro cracha, não localizado no Layoult ") + n);
    if (!nomes.contains(QStringLiteral("DATA_ABATE")))
        throw AppError(QStringLiteral("Atenção! Parametro Data Abate, não localizado no Layoult ") + n);
    if (!nomes.contains(QStringLiteral("EMPRESA")))
        throw AppError(QStringLiteral("Atenção! Parametro Empresa, não localizado no Layoult ") + n);
}

// A blank label knows no carcass: the three parameters typed and without values, and every other
// parameter the layout names (BANDA and the like) null too, so the query yields rows with no
// carcass data instead of failing on a missing value.
void vincularNulos(Query& q, const QString& sql)
{
    const QStringList nomes = SqlText(sql).parameterNames();
    // Every name gets an untyped null first; the three binds after the loop then replace theirs
    // with typed nulls. The order matters, since the loop would otherwise overwrite the typed
    // ones.
    for (const QString& nome : nomes)
        q.bind(nome, QVariant());
    q.bind(QStringLiteral("CRACHA"), QVariant(QMetaType::fromType<int>()));
    q.bind(QStringLiteral("DATA_ABATE"), QVariant(QMetaType::fromType<QDateTime>()));
    q.bind(QStringLiteral("EMPRESA"), QVariant(QMetaType::fromType<int>()));
}
} // namespace

EtiquetaBranco::Layout EtiquetaBranco::validarLayout(Connection& conexao, const QString& numero)
{
    Layout r;
    r.descricao = QStringLiteral("-");
    const QString texto = numero.trimmed();
    // Text that is no number also converts to 0, so "abc" is accepted with a dash just like an
    // empty field.
    if (texto.isEmpty() || texto.toLongLong() == 0)
        return r;
    const QVariant descricao = ConsultaValor(conexao, kTabela, QStringLiteral("DESCRICAO"),
                                             QStringLiteral("ID_LAYOUT_EXP"), texto.toLongLong());
    // A null description stands for a missing layout, so a layout whose DESCRICAO is null is
    // reported as missing too.
    if (descricao.isNull()) {
        r.valido = false;
        r.mensagem =
            QStringLiteral("Layout (") + texto + QStringLiteral(") inexistente! Por favor, verifique!");
        return r;
    }
    const QVariant ativo = ConsultaValor(conexao, kTabela, QStringLiteral("ATIVO"),
                                         QStringLiteral("ID_LAYOUT_EXP"), texto.toLongLong());
    // Only the text "0" blocks the layout here; a null ATIVO passes.
    if (ativo.toString().trimmed() == QLatin1String("0")) {
        r.valido = false;
        r.mensagem = QStringLiteral("O Layout (") + texto +
                     QStringLiteral(") encontra-se inativo! Por favor, verifique! ");
        return r;
    }
    r.descricao = descricao.toString();
    return r;
}

QString EtiquetaBranco::descricaoAtiva(Connection& conexao, int layout)
{
    if (layout == 0)
        return {};
    return ConsultaValor(conexao, kTabela, QStringLiteral("DESCRICAO"), QStringLiteral("ID_LAYOUT_EXP"),
                         layout, QStringLiteral("ATIVO = 1"))
        .toString();
}

void EtiquetaBranco::ImprimirEtiquetaBranco(Connection& conexao, PrinterPorts& portas,
                                            ProgressoEtiquetas* progresso, int layout, const QString& porta,
                                            int copias, int esperaMs)
{
    // The port is opened before the layout is read, so an unusable port ends the job before any
    // query runs.
    SaidaImpressora saida(portas, porta);
    saida.abrir();
    try {
        const QString consulta =
            ConsultaValor(conexao, kTabela, QStringLiteral("SQL"), QStringLiteral("ID_LAYOUT_EXP"), layout,
                          QStringLiteral("ATIVO = 1"))
                .toString();
        // The stored SQL is checked before it is run, and the completed SQL again below, because
        // that second text is the one whose rows are printed.
        exigirParametros(consulta, layout);
        Query dados(conexao, consulta);
        vincularNulos(dados, consulta);
        dados.exec();
        const QString sql = LayoutCampos::completar(
            TImprimeEtqClass::montarLayoutCampos(conexao, layout, dados.fields()), consulta);
        exigirParametros(sql, layout);
        Query etiquetas(conexao, sql);
        vincularNulos(etiquetas, sql);
        etiquetas.exec();

        if (progresso) {
            progresso->mostrarLegenda(true);
            progresso->mostrarBarra(true);
            progresso->iniciar(copias);
        }
        QThread::msleep(esperaMs);
        // The first pass reads the result already executed above; later passes run the query again
        // to start from its first row. With copias = 3 the query is executed once before the loop
        // and twice inside it.
        for (int passe = 0; passe < copias; ++passe) {
            if (passe > 0)
                etiquetas.exec();
            // A new Passagem for each pass, so a copy does not continue the state of the one
            // before.
            LayoutCampos::Passagem passagem(etiquetas.fields());
            QVariantList valores;
            while (etiquetas.next()) {
                valores.clear();
                for (int i = 0; i < etiquetas.fields().size(); ++i)
                    valores << etiquetas.value(i);
                // One row can give several printer lines, while the progress advances once per
                // row.
                for (const QString& linha : passagem.linhas(valores))
                    saida.escreverLinha(linha);
                if (progresso)
                    progresso->avancar();
            }
        }
        if (progresso) {
            progresso->mostrarLegenda(false);
            progresso->mostrarBarra(false);
        }
        saida.fechar();
    } catch (...) {
        if (progresso) {
            progresso->mostrarLegenda(false);
            progresso->mostrarBarra(false);
        }
        // Discarding instead of closing ends the output on the failure path; the original
        // exception is then rethrown unchanged.
        saida.descartar();
        throw;
    }
    TImprimeEtqClass::SetarDataUtilizacaoLayout(conexao, layout);
}
