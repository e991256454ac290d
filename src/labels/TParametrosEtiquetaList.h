#pragma once

#include "labels/TParametrosEtiqueta.h"

#include <QList>
#include <QString>
#include <memory>

class Connection;
class PrinterPorts;
class ProgressoEtiquetas;

// The parameters a template layout's data query may use, and the printing of a template layout
// with them.
class TParametrosEtiquetaList {
public:
    TParametrosEtiquetaList(Connection& conexao, PrinterPorts& portas);

    void Add(const TParametrosEtiqueta& valor);
    const TParametrosEtiqueta& Get(int indice) const;
    int Count() const { return int(m_itens.size()); }
    // The first item whose name equals nome ignoring case; null when none.
    const TParametrosEtiqueta* GetParam(const QString& nome) const;

    // Prints every row of the template layout's data query (sql replaces the layout's own when not
    // empty) on the port, one label each. Returns true when done; throws AppError otherwise.
    bool ImprimirLayoutZPL(const QString& porta, const QString& sql, ProgressoEtiquetas* progresso,
                           int layout);

    static QString textoMensagemNaoLocalizado(int layout);

private:
    Connection& m_conexao;
    PrinterPorts& m_portas;
    QList<std::shared_ptr<TParametrosEtiqueta>> m_itens;
};
