/*
 * Runs a search statement and serves its whole result to a table view, with an optional check
 * column in front. executar reads everything into local lists and swaps them in under one model
 * reset, so columns, rows and marks change together. m_marcadas runs parallel to m_linhas, one
 * mark a row. View and result columns differ by deslocamento(), so the methods the view calls
 * translate with colunaResultado before they touch the data.
 */
#include "forms/PesquisaModel.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SqlText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

PesquisaModel::PesquisaModel(QObject* parent) : QAbstractTableModel(parent) {}

void PesquisaModel::executar(Connection& connection, const QString& sql, const QVariantMap& parametros)
{
    connection.ensureUsable();
    const SqlText texto(sql);
    QSqlQuery query(connection.sqlDatabase());
    query.setForwardOnly(true);
    // HighPrecision has exact numerics fetched as strings, so no digits are lost before convert
    // sees them.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    connection.countStatement();
    bool ok = query.prepare(texto.positional());
    if (ok) {
        // Values are bound by position, in the order parameterNames() lists them; a name with no
        // entry in parametros stops the run before exec.
        for (const QString& nome : texto.parameterNames()) {
            const auto it = parametros.constFind(nome);
            if (it == parametros.cend())
                throw DbError(QStringLiteral("Parâmetro sem valor: %1").arg(nome));
            query.addBindValue(it.value());
        }
        ok = query.exec();
    }
    // Covers a failed prepare as well as a failed exec. The old rows are still in place, as
    // nothing has been swapped yet.
    if (!ok)
        throw connection.errorFrom(query.lastError());

    QList<Coluna> colunas;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        Coluna coluna;
        coluna.nome = record.fieldName(i);
        // The server folds unquoted names to lower case; the operator knows them in upper case.
        coluna.titulo = coluna.nome == coluna.nome.toLower() ? coluna.nome.toUpper() : coluna.nome;
        coluna.campo = FieldInfo::fromSqlField(record.field(i));
        colunas << coluna;
    }
    QList<QVariantList> linhas;
    while (query.next()) {
        QVariantList linha;
        linha.reserve(colunas.size());
        for (int i = 0; i < colunas.size(); ++i)
            linha << colunas.at(i).campo.convert(query.value(i));
        linhas << linha;
    }

    // m_colunaAtivo and m_selecao stay as they were, so the caller sets the active column again
    // when the new result has it elsewhere.
    beginResetModel();
    m_colunas = colunas;
    m_linhas = linhas;
    m_marcadas = QList<bool>(m_linhas.size(), false);
    endResetModel();
}

// Empties the result and forgets the active column, but keeps multiple selection on or off.
void PesquisaModel::limpar()
{
    beginResetModel();
    m_colunas.clear();
    m_linhas.clear();
    m_marcadas.clear();
    m_colunaAtivo = -1;
    endResetModel();
}

int PesquisaModel::indiceColuna(const QString& nome) const
{
    for (int i = 0; i < m_colunas.size(); ++i) {
        if (m_colunas.at(i).nome.compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant PesquisaModel::valor(int linha, int coluna) const
{
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0 || coluna >= m_colunas.size())
        return {};
    return m_linhas.at(linha).at(coluna);
}

void PesquisaModel::setSelecaoMultipla(bool ativa)
{
    if (ativa == m_selecao)
        return;
    // The check column shifts the result columns by one in the view, so the view has to rebuild;
    // the marks themselves are kept.
    beginResetModel();
    m_selecao = ativa;
    endResetModel();
}

bool PesquisaModel::marcada(int linha) const
{
    return linha >= 0 && linha < m_marcadas.size() && m_marcadas.at(linha);
}

void PesquisaModel::marcar(int linha, bool marcada)
{
    if (linha < 0 || linha >= m_marcadas.size())
        return;
    m_marcadas[linha] = marcada;
    // Without the check column there is no cell to repaint, but the mark is stored all the same.
    if (m_selecao) {
        const QModelIndex i = index(linha, 0);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }
}

void PesquisaModel::marcarTodas(bool marcada)
{
    m_marcadas.fill(marcada);
    if (m_selecao && !m_linhas.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_linhas.size()) - 1, 0), {Qt::CheckStateRole});
}

void PesquisaModel::inverterSelecao()
{
    for (bool& m : m_marcadas)
        m = !m;
    if (m_selecao && !m_linhas.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_linhas.size()) - 1, 0), {Qt::CheckStateRole});
}

bool PesquisaModel::linhaAtiva(int linha) const
{
    if (m_colunaAtivo < 0)
        return true;
    const QVariant v = valor(linha, m_colunaAtivo);
    // Null, or a row outside the result, counts as inactive.
    return !v.isNull() && v.toInt() == 1;
}

int PesquisaModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int PesquisaModel::columnCount(const QModelIndex& parent) const
{
    // No columns at all before the first run, so the check column never stands alone.
    return parent.isValid() || m_colunas.isEmpty() ? 0 : int(m_colunas.size()) + deslocamento();
}

QVariant PesquisaModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int coluna = colunaResultado(index.column());
    // With selection on, view column 0 gives 0 - 1 = -1, the check column, and view column 1 gives
    // result column 0.
    if (coluna < 0) {
        if (role == Qt::CheckStateRole)
            return marcada(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return valor(index.row(), coluna);
    return {};
}

bool PesquisaModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || colunaResultado(index.column()) >= 0)
        return false;
    marcar(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant PesquisaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int coluna = colunaResultado(section);
    if (coluna < 0)
        return QStringLiteral("SEL");
    if (coluna >= m_colunas.size())
        return {};
    return m_colunas.at(coluna).titulo;
}

Qt::ItemFlags PesquisaModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Lets the view toggle the mark itself; the new state arrives in setData.
    if (index.isValid() && colunaResultado(index.column()) < 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
