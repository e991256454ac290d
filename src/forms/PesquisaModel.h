#pragma once

#include "data/FieldInfo.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

class Connection;

// The rows of a search dialog, read whole from one statement. Columns keep the name the server
// gave them (for quoting back into SQL) and a title as the operator sees it. With multiple
// selection a check column "SEL" comes first; an "active" column marks the rows drawn as inactive.
class PesquisaModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        QString nome;   // as the server named it
        QString titulo; // unquoted (folded) names in upper case, quoted aliases as written
        FieldInfo campo;
    };

    explicit PesquisaModel(QObject* parent = nullptr);

    // Runs the statement (":NAME" parameters) and replaces columns and rows. Throws DbError.
    void executar(Connection& connection, const QString& sql, const QVariantMap& parametros);
    void limpar();

    const QList<Coluna>& colunas() const { return m_colunas; }
    // Index among the result's columns (not the view's), case-insensitive; -1 when absent.
    int indiceColuna(const QString& nome) const;
    int linhas() const { return int(m_linhas.size()); }
    QVariant valor(int linha, int coluna) const;

    // View column of a result column, and back (-1 for the check column).
    int colunaVisao(int coluna) const { return coluna + deslocamento(); }
    int colunaResultado(int colunaVisao) const { return colunaVisao - deslocamento(); }

    void setSelecaoMultipla(bool ativa);
    bool selecaoMultipla() const { return m_selecao; }
    bool marcada(int linha) const;
    void marcar(int linha, bool marcada);
    void marcarTodas(bool marcada);
    void inverterSelecao();

    // Result column holding 1 for active rows; -1 for none (every row counts as active).
    void setColunaAtivo(int coluna) { m_colunaAtivo = coluna; }
    int colunaAtivo() const { return m_colunaAtivo; }
    bool linhaAtiva(int linha) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int deslocamento() const { return m_selecao ? 1 : 0; }

    QList<Coluna> m_colunas;
    QList<QVariantList> m_linhas;
    QList<bool> m_marcadas;
    bool m_selecao = false;
    int m_colunaAtivo = -1;
};
