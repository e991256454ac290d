#pragma once

#include "data/FieldInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class Connection;

// One of the screen's read-only lists: a statement, its last parameters, the rows it returned
// and a current row. Screens follow it through the signals; models read the rows directly.
class ListaDados : public QObject {
    Q_OBJECT
public:
    ListaDados(const QString& nome, QString sql, QObject* parent = nullptr);

    const QString& nome() const { return m_nome; }
    const QString& sql() const { return m_sql; }
    // Statements that take a part only under some configuration set their text before opening.
    void setSql(const QString& sql) { m_sql = sql; }

    // (Re)opens with these parameters; the first row becomes current. Throws DbError (the list
    // is then closed).
    void abrir(Connection& connection, const QVariantMap& parametros);
    // Reopens with the last parameters.
    void reabrir(Connection& connection);
    void fechar();

    bool ativa() const { return m_ativa; }
    int linhas() const { return int(m_linhas.size()); }
    // -1 when closed or empty.
    int linhaAtual() const { return m_atual; }
    void irPara(int linha);
    // Moves to the first row whose field equals the value (numbers compare by value, text
    // exactly); false and no move when none.
    bool localizar(const QString& campo, const QVariant& valor);

    const QList<FieldInfo>& campos() const { return m_campos; }
    int indiceCampo(const QString& campo) const;
    // The current row's value; null when closed, empty or the field is unknown.
    QVariant valor(const QString& campo) const;
    QVariant valor(int linha, const QString& campo) const;
    QVariant valor(int linha, int indiceCampo) const;
    const QVariantMap& parametros() const { return m_parametros; }

Q_SIGNALS:
    // The rows were replaced (opened, reopened or closed).
    void reaberta();
    // The current row moved, also to the same row (a search that found it), and after every
    // opening.
    void linhaMudou();

private:
    QString m_nome;
    QString m_sql;
    QVariantMap m_parametros;
    QList<FieldInfo> m_campos;
    QList<QVariantList> m_linhas;
    int m_atual = -1;
    bool m_ativa = false;
};
