#pragma once

#include "data/Query.h"
#include "labels/TLayoutEtq.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

class Connection;
class PrinterPorts;
class ProgressoEtiquetas;

// The station's label job object: the printing plan in force, and the job that turns one print
// request into labels on the plan's printers. Runs on the station's connection, after the save's
// commit; every failure is an AppError with the operator's text and ends the job.
class TImprimeEtqClass {
public:
    TImprimeEtqClass(Connection& conexao, PrinterPorts& portas);
    ~TImprimeEtqClass();
    TImprimeEtqClass(const TImprimeEtqClass&) = delete;
    TImprimeEtqClass& operator=(const TImprimeEtqClass&) = delete;

    int IDLayout = 0;
    QDate DataAbate;
    int QtdeEtiqueta = 0;
    QList<TLayoutEtq> Config{TLayoutEtq{}, TLayoutEtq{}};
    bool ExecLayoutImpressaoDataUtilizacao = false;
    bool ExecRegistraImpressao = false;
    bool ImpressaoSimultanea = false;

    // pProgresso: the station's caption and gauge (may be null). pUltima prints one copy;
    // pSegundaVia registers a second copy; pPorta restricts to the printer on that port (empty:
    // all); pBanda is bound to :BANDA (blank: "AB").
    void imprimirEtiquetas(ProgressoEtiquetas* pProgresso, const QString& pCodigoBarras, bool pUltima,
                           bool pSegundaVia, const QString& pPorta, const QString& pBanda);

    // A template layout with the parameters bound so far to its data query (sql).
    bool ImprimirEtiquetaTemplate(ProgressoEtiquetas* pProgresso, const QVariantMap& parametros,
                                  const QString& porta, const QString& sql, int layout);

    void RegistrarImpressaoEtiqueta(const QString& cracha, bool segundaVia, int empresa,
                                    const QDate& dataAbate);
    static void SetarDataUtilizacaoLayout(Connection& conexao, int layout);

    // The data query wrapped in the filter on the printer's pieces.
    static QString sqlFiltroPecas(const QString& consulta, const QString& pecas);
    static QString sqlLayout();
    // The field expressions of the layout's fields over the data query's columns (AppError
    // "Atenção erro ao formatar etiqueta ..." when a field cannot be built).
    static QString montarLayoutCampos(Connection& conexao, int layout, const QList<FieldInfo>& colunas);

    // The label statement of the last field-layout printer (emptied after each printer).
    const QString& tempSql() const { return FTempSQL; }
    // What the last job printed, for the log: "LPT1 peças 1,2,3 x1; LPT2 …" (empty: nothing).
    const QString& resumo() const { return m_resumo; }

private:
    void imprimirLayoutCampos(ProgressoEtiquetas* pProgresso, const TLayoutEtq& entrada,
                              const QString& wrapper, const QVariantMap& parametros, int copias);
    static void exigirParametros(const QString& sql);
    QString m_resumo;
    void vincular(Query& q, const QVariantMap& parametros);

    Connection& m_conexao;
    PrinterPorts& m_portas;
    QString FTempSQL;
    Query q_SQL;
    Query q_campos;
};
