#pragma once

#include "data/CachedDataSet.h"

#include <QObject>
#include <QString>

class Connection;

// The workstation's printer ports (qryParametroBalanca through the cached copy
// cdsParametroBalanca): PORTA_IMPRESSORA_1, PORTA_IMPRESSORA_2 and QTDE_IMPRESSORAS_ESTACAO.
// Every posted change is written at once to KOLMA_PCP.PARAMETRO_BALANCA, matching the row by
// ID_PARAMETRO_BALANCA and PORTA_IMPRESSORA_2 as read; a row that no longer matches is left
// alone without a message.
class ParametroBalancaEstacao : public QObject {
    Q_OBJECT
public:
    explicit ParametroBalancaEstacao(Connection& connection, QObject* parent = nullptr);

    static QString sql();

    void abrir(int codigoEmpresa, const QString& estacao);
    void fechar();
    bool temLinha() const { return m_dados.isActive() && !m_dados.isEmpty(); }

    QVariant valor(const QString& coluna) const;
    QString porta1() const;
    QString porta2() const;
    bool porta2Informada() const { return !valor(QStringLiteral("PORTA_IMPRESSORA_2")).isNull(); }

    // Sets the columns in one posted change (written at once). Throws DbError.
    void gravar(const QVariantMap& valores);

    CachedDataSet& dados() { return m_dados; }

Q_SIGNALS:
    void mudou();

private:
    Connection& m_connection;
    CachedDataSet m_dados{QStringLiteral("cdsParametroBalanca")};
};
