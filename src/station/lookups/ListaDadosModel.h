#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

class ListaDados;

// A list's rows for a view (grid or drop-down): the chosen fields under their captions. Follows
// the list as it is reopened. Qt::UserRole of any column holds the key field's value.
class ListaDadosModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        QString campo;
        QString titulo;
    };

    ListaDadosModel(ListaDados* lista, QList<Coluna> colunas, const QString& campoChave = {},
                    QObject* parent = nullptr);

    ListaDados* lista() const { return m_lista; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<ListaDados> m_lista;
    QList<Coluna> m_colunas;
    QString m_campoChave;
};
