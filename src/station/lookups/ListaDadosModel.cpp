/*
 * Shows a ListaDados in Qt views without copying it: each cell is read from the list when the view
 * asks, and a reopened list resets the whole model.
 */
#include "station/lookups/ListaDadosModel.h"

#include "station/lookups/ListaDados.h"

ListaDadosModel::ListaDadosModel(ListaDados* lista, QList<Coluna> colunas, const QString& campoChave,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_lista(lista), m_colunas(std::move(colunas)), m_campoChave(campoChave)
{
    // The list has already swapped its rows when this signal arrives, so the reset opens and
    // closes with nothing between.
    connect(lista, &ListaDados::reaberta, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ListaDadosModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, hence 0 under a valid parent. The QPointer turns null if the list
    // is destroyed first.
    return parent.isValid() || !m_lista ? 0 : m_lista->linhas();
}

int ListaDadosModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_colunas.size());
}

QVariant ListaDadosModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_lista || index.column() >= m_colunas.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant value = m_lista->valor(index.row(), m_colunas.at(index.column()).campo);
        // Null is shown as empty text; the key under UserRole keeps its type.
        return value.isNull() ? QVariant(QString()) : QVariant(value.toString());
    }
    if (role == Qt::UserRole && !m_campoChave.isEmpty())
        return m_lista->valor(index.row(), m_campoChave);
    return {};
}

QVariant ListaDadosModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_colunas.size())
        return m_colunas.at(section).titulo;
    return QAbstractTableModel::headerData(section, orientation, role);
}
