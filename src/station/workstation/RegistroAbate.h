#pragma once

#include "data/CachedDataSet.h"

#include <QDate>
#include <QObject>
#include <QString>

class Connection;

// The working copy of the slaughter record being classified (Q_Registro in cds_Registro): the
// first row the record query returns, edited in memory and later applied to
// KOLMA_PEC.REGISTRO_ABATE as one update keyed by ID_REGISTRO_ABATE with the changed columns.
class RegistroAbate : public QObject {
    Q_OBJECT
public:
    explicit RegistroAbate(Connection& connection, QObject* parent = nullptr);

    static QString sql(bool prefixoDeQuatro = false);
    // Columns that never reach the database, whatever happens to them in memory.
    static QStringList colunasNuncaEnviadas(bool informarIdade);

    // Closes and runs the record query; the first row is current, nothing is in editing.
    void abrir(int codigoEmpresa, const QString& cracha, const QDate& dataAbate, const QString& banda,
               bool informarIdade);
    void fechar();
    bool aberto() const { return m_dados.isActive(); }
    bool temLinha() const { return m_dados.isActive() && !m_dados.isEmpty(); }

    // A column of the current row; null when closed or empty.
    QVariant valor(const QString& coluna) const;
    // Puts the current row in editing.
    void editar();

    // The working copy itself, for the save (post, apply, cancel) and its hooks.
    CachedDataSet& cds_Registro() { return m_dados; }
    const CachedDataSet& cds_Registro() const { return m_dados; }

Q_SIGNALS:
    // Opened, closed or its values changed.
    void mudou();

private:
    Connection& m_connection;
    CachedDataSet m_dados{QStringLiteral("cds_Registro")};
};
