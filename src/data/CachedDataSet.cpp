/*
 * Holds the rows of a query in memory, lets them be edited there and later sends the pending
 * changes to one table. A row keeps its original and current values and a status. Edits go to
 * m_buffer first, post moves them into the row, and applyUpdates turns the statuses into INSERT,
 * UPDATE and DELETE statements. Deleted rows stay in m_rows until applied, so m_current is a
 * position among the visible rows and not an index into m_rows. The update table and the provider
 * flags must be set before changes are applied.
 */
#include "data/CachedDataSet.h"

#include "data/Connection.h"
#include "data/Query.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
QString columnSql(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch())
        return name;
    // PostgreSQL folds unquoted names to lower case but matches quoted ones exactly, so a name
    // that needs quotes is lowered first. PESO KG becomes "peso kg", and a quote inside the name
    // is doubled.
    QString quoted = name.toLower();
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

CachedDataSet::CachedDataSet(QString name) : m_name(std::move(name)) {}

void CachedDataSet::open(Connection& connection, const QString& sql, const QVariantMap& params)
{
    // Closing first drops unapplied changes, and a query that fails leaves the set closed.
    // m_fields is replaced below, so flags set through field() have to be set again after each
    // open.
    close();
    Query query(connection, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bind(it.key(), it.value());
    query.exec();
    m_fields = query.fields();
    while (query.next()) {
        Row row;
        row.original.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row.original << query.value(i);
        row.current = row.original;
        m_rows << row;
    }
    m_state = State::Browse;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    scrolled();
}

void CachedDataSet::close()
{
    m_rows.clear();
    m_fields.clear();
    m_buffer.clear();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = true;
}

int CachedDataSet::fieldIndex(const QString& name) const
{
    const QString upper = name.toUpper();
    for (int i = 0; i < m_fields.size(); ++i) {
        // Only the searched name is raised to upper case, so a lookup depends on the stored names
        // being upper case already.
        if (m_fields.at(i).name == upper)
            return i;
    }
    return -1;
}

FieldInfo& CachedDataSet::field(const QString& name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw AppError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, name.toUpper()));
    return m_fields[index];
}

ProviderFlags CachedDataSet::providerFlags(const QString& fieldName) const
{
    const int index = fieldIndex(fieldName);
    return index < 0 ? ProviderFlags() : m_fields.at(index).flags;
}

QList<int> CachedDataSet::visibleRows() const
{
    // Maps positions to indexes: with four rows and the second one deleted the result is 0, 2, 3,
    // so position 1 is index 2 in m_rows.
    QList<int> rows;
    rows.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).status != RowStatus::Deleted)
            rows << i;
    }
    return rows;
}

int CachedDataSet::recordCount() const
{
    int count = 0;
    for (const Row& row : m_rows)
        count += row.status != RowStatus::Deleted ? 1 : 0;
    return count;
}

CachedDataSet::Row& CachedDataSet::currentRow()
{
    const QList<int> rows = visibleRows();
    if (m_current < 0 || m_current >= rows.size())
        throw AppError(QStringLiteral("%1: não há registro corrente.").arg(m_name));
    return m_rows[rows.at(m_current)];
}

const CachedDataSet::Row& CachedDataSet::currentRow() const
{
    return const_cast<CachedDataSet*>(this)->currentRow();
}

const QVariantList& CachedDataSet::currentValues() const
{
    // During an edit readers get the unposted buffer, so a beforePost hook sees the values about
    // to be stored.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer;
    return currentRow().current;
}

void CachedDataSet::scrolled()
{
    if (afterScroll)
        afterScroll(*this);
}

void CachedDataSet::setRecNo(int row)
{
    // Moving posts an open edit first; if post refuses, the position stays where it was. Positions
    // start at 0 and are clamped, so 7 in a set of three rows lands on 2. afterScroll runs even
    // when the row turns out to be the same.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const int count = recordCount();
    if (count == 0)
        return;
    m_current = qBound(0, row, count - 1);
    m_eof = false;
    scrolled();
}

void CachedDataSet::first()
{
    setRecNo(0);
    m_eof = isEmpty();
}

bool CachedDataSet::next()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // At the end the position stays on the last row and only m_eof changes, so that record can
    // still be read.
    if (m_current + 1 >= recordCount()) {
        m_eof = true;
        return false;
    }
    ++m_current;
    scrolled();
    return true;
}

bool CachedDataSet::locate(const QString& fieldName, const QVariant& value)
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        return false;
    const QList<int> rows = visibleRows();
    for (int i = 0; i < rows.size(); ++i) {
        // Compares the posted values, not the buffer. A miss leaves the position and an open edit
        // alone, while a hit posts the edit through setRecNo.
        if (sameValue(m_rows.at(rows.at(i)).current.at(index), value)) {
            setRecNo(i);
            return true;
        }
    }
    return false;
}

QVariant CachedDataSet::value(const QString& fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw AppError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, fieldName.toUpper()));
    // An open but empty set gives the field's converted null instead of an error. Insert is let
    // through, because a first record exists only in the buffer.
    if (m_state == State::Inactive || (m_state == State::Browse && isEmpty()))
        return QVariant(m_fields.at(index).convert(QVariant()));
    return currentValues().at(index);
}

QVariant CachedDataSet::oldValue(const QString& fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0 || m_state == State::Inactive || isEmpty() || m_state == State::Insert)
        return {};
    return currentRow().original.at(index);
}

void CachedDataSet::setValue(const QString& fieldName, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw AppError(QStringLiteral("%1: o registro não está em edição.").arg(m_name));
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw AppError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, fieldName.toUpper()));
    // Only the buffer changes, so cancel can drop the edit without touching the row.
    m_buffer[index] = value.isNull() ? m_fields.at(index).convert(QVariant()) : value;
}

void CachedDataSet::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_state == State::Inactive || isEmpty())
        throw AppError(QStringLiteral("%1: não há registro para editar.").arg(m_name));
    m_buffer = currentRow().current;
    m_state = State::Edit;
}

void CachedDataSet::append()
{
    if (m_state == State::Inactive)
        throw AppError(QStringLiteral("%1: o conjunto de dados não está aberto.").arg(m_name));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // m_current does not move until post, so cancelling an insert returns to the row that was
    // current.
    m_buffer.clear();
    for (const FieldInfo& info : std::as_const(m_fields))
        m_buffer << info.convert(QVariant());
    m_state = State::Insert;
}

void CachedDataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (beforePost)
        beforePost(*this); // a refusal leaves the row in editing
    // Checked after beforePost, so the hook can still fill required fields. A throw here also
    // leaves the buffer and the editing state as they were.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).required && m_buffer.at(i).isNull())
            throw AppError(QStringLiteral("O campo '%1' precisa de um valor.").arg(m_fields.at(i).name));
    }
    if (m_state == State::Insert) {
        Row row;
        row.original = m_buffer;
        row.current = m_buffer;
        row.status = RowStatus::Inserted;
        m_rows << row;
        m_state = State::Browse;
        m_current = recordCount() - 1;
    } else {
        Row& row = currentRow();
        row.current = m_buffer;
        // An Inserted row stays Inserted, as the table does not have it yet and needs an INSERT. A
        // Modified row edited back to its original values stays Modified; applyRow then finds
        // nothing to set and sends no statement.
        if (row.status == RowStatus::Unmodified) {
            for (int i = 0; i < m_fields.size(); ++i) {
                if (!sameValue(row.current.at(i), row.original.at(i))) {
                    row.status = RowStatus::Modified;
                    break;
                }
            }
        }
        m_state = State::Browse;
    }
    m_buffer.clear();
    m_eof = false;
    if (afterPost)
        afterPost(*this);
}

void CachedDataSet::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_buffer.clear();
    m_state = State::Browse;
}

void CachedDataSet::deleteRecord()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    Row& row = currentRow();
    // The table has not received an inserted row, so it is simply removed. Other rows are kept
    // with a Deleted mark, because their original values are needed for the DELETE.
    if (row.status == RowStatus::Inserted) {
        const QList<int> rows = visibleRows();
        m_rows.removeAt(rows.at(m_current));
    } else {
        row.status = RowStatus::Deleted;
    }
    // Deleting the last of three rows moves the position from 2 to 1; deleting the only row gives
    // -1.
    m_current = qMin(m_current, recordCount() - 1);
    m_eof = isEmpty();
    scrolled();
}

int CachedDataSet::changeCount() const
{
    int count = 0;
    for (const Row& row : m_rows)
        count += row.status != RowStatus::Unmodified ? 1 : 0;
    return count;
}

CachedDataSet::RowStatus CachedDataSet::rowStatus() const
{
    if (m_state == State::Inactive || isEmpty())
        return RowStatus::Unmodified;
    return currentRow().status;
}

bool CachedDataSet::sameValue(const QVariant& a, const QVariant& b)
{
    // Null equals only null, so going from null to an empty string counts as a change. The text
    // comparison below lets the number 5 match the text 5, so a difference of type alone sends no
    // update.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b || a.toString() == b.toString();
}

void CachedDataSet::applyRow(Connection& connection, Row& row)
{
    QStringList where;
    QVariantMap params;
    // The WHERE uses original values, so a row changed meanwhile in one of these fields no longer
    // matches. A null needs IS NULL, because = NULL matches nothing in SQL.
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo& info = m_fields.at(i);
        if (!(info.flags & ProviderFlag::InWhere))
            continue;
        const QVariant& old = row.original.at(i);
        if (old.isNull()) {
            where << columnSql(info.name) + QStringLiteral(" IS NULL");
        } else {
            where << QStringLiteral("%1 = :W%2").arg(columnSql(info.name)).arg(i);
            params.insert(QStringLiteral("W%1").arg(i), old);
        }
    }
    QString sql;
    if (row.status == RowStatus::Modified) {
        QStringList sets;
        for (int i = 0; i < m_fields.size(); ++i) {
            const FieldInfo& info = m_fields.at(i);
            if (!(info.flags & ProviderFlag::InUpdate) || sameValue(row.current.at(i), row.original.at(i)))
                continue;
            // The V and W prefixes keep new and old values apart when a column is in both parts.
            // If field 2, STATUS, goes from A to B, the statement has SET STATUS = :V2 and WHERE
            // STATUS = :W2, with V2 = B and W2 = A.
            sets << QStringLiteral("%1 = :V%2").arg(columnSql(info.name)).arg(i);
            params.insert(QStringLiteral("V%1").arg(i), row.current.at(i));
        }
        if (sets.isEmpty())
            return; // nothing that may be sent was changed
        if (where.isEmpty())
            throw DbError(QStringLiteral("%1: nenhum campo identifica o registro a atualizar.").arg(m_name));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(m_updateTable, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    } else if (row.status == RowStatus::Inserted) {
        QStringList columns;
        QStringList values;
        for (int i = 0; i < m_fields.size(); ++i) {
            const FieldInfo& info = m_fields.at(i);
            // Null columns are left out of the INSERT, so the table's defaults apply to them.
            if (!(info.flags & ProviderFlag::InUpdate) || row.current.at(i).isNull())
                continue;
            columns << columnSql(info.name);
            values << QStringLiteral(":V%1").arg(i);
            params.insert(QStringLiteral("V%1").arg(i), row.current.at(i));
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_updateTable, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    } else if (row.status == RowStatus::Deleted) {
        if (where.isEmpty())
            throw DbError(QStringLiteral("%1: nenhum campo identifica o registro a excluir.").arg(m_name));
        sql =
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_updateTable, where.join(QStringLiteral(" AND ")));
    } else {
        return;
    }
    Query query(connection, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bind(it.key(), it.value());
    query.exec();
    // A statement that matches no row is not an error to the database, so it is turned into one
    // here and takes the same reconcile path.
    if (query.rowsAffected() == 0)
        throw DbError(QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
}

int CachedDataSet::applyUpdates(Connection& connection, int maxErrors)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // Nothing pending: nothing is applied, so nothing fires after applying either.
    if (changeCount() == 0)
        return 0;
    if (m_updateTable.isEmpty())
        throw AppError(QStringLiteral("%1: tabela de atualização não definida.").arg(m_name));
    int errors = 0;
    bool stop = false;
    // A lone row's savepoint is left to the transaction's end, which releases it: one round trip
    // less. Only a failure of that row rolls back to it.
    const bool loneRow = changeCount() == 1;
    for (int i = 0; i < m_rows.size() && !stop; ++i) {
        Row& row = m_rows[i];
        if (row.status == RowStatus::Unmodified)
            continue;
        const UpdateKind kind = row.status == RowStatus::Inserted  ? UpdateKind::Insert
                                : row.status == RowStatus::Deleted ? UpdateKind::Delete
                                                                   : UpdateKind::Modify;
        // After an error PostgreSQL refuses further statements in a transaction until it is rolled
        // back, fully or to a savepoint. The savepoint lets one row fail without losing the rows
        // before it.
        const bool guarded = connection.inTransaction();
        try {
            if (guarded)
                Query(connection, QStringLiteral("SAVEPOINT cds_apply_row")).exec();
            applyRow(connection, row);
            if (guarded && !loneRow)
                Query(connection, QStringLiteral("RELEASE SAVEPOINT cds_apply_row")).exec();
            // The new values become the original, so a later change builds its WHERE from what was
            // just sent.
            row.original = row.current;
            row.status = kind == UpdateKind::Delete ? RowStatus::Deleted : RowStatus::Unmodified;
            if (kind == UpdateKind::Delete) {
                m_rows.removeAt(i);
                --i;
            }
        } catch (const DbError& error) {
            // With the connection gone there is no savepoint to return to, so the error goes to
            // the caller and the row stays pending.
            if (error.isConnectionLost())
                throw;
            if (guarded)
                Query(connection, QStringLiteral("ROLLBACK TO SAVEPOINT cds_apply_row")).exec();
            ++errors;
            const ReconcileAction action =
                onReconcileError ? onReconcileError(*this, error, kind) : ReconcileAction::Skip;
            switch (action) {
            case ReconcileAction::Cancel:
                // Cancel gives up the local change: an inserted row disappears, and a modified or
                // deleted one returns with its original values.
                if (row.status == RowStatus::Inserted) {
                    m_rows.removeAt(i);
                    --i;
                } else {
                    row.current = row.original;
                    row.status = RowStatus::Unmodified;
                }
                break;
            case ReconcileAction::Merge:
                // Merge takes the local values as the new original, so the row is no longer
                // pending. Skip leaves it pending for the next call.
                row.original = row.current;
                row.status = RowStatus::Unmodified;
                break;
            case ReconcileAction::Abort:
                stop = true;
                break;
            case ReconcileAction::Skip:
                break;
            }
            // A negative maxErrors sets no limit; 0 stops at the first error and 1 at the second.
            if (maxErrors >= 0 && errors > maxErrors)
                stop = true;
        }
    }
    m_current = qMin(qMax(m_current, 0), recordCount() - 1);
    if (afterApplyUpdates)
        afterApplyUpdates(*this);
    return errors;
}

CachedDataSet::EditSnapshot CachedDataSet::editSnapshot() const
{
    EditSnapshot snapshot;
    if (m_state != State::Edit)
        return snapshot;
    // Kept as an index into m_rows, the form restoreEdit expects, and not as a visible position.
    snapshot.row = visibleRows().at(m_current);
    snapshot.original = m_rows.at(snapshot.row).original;
    snapshot.buffer = m_buffer;
    return snapshot;
}

void CachedDataSet::restoreEdit(const EditSnapshot& snapshot)
{
    if (snapshot.row < 0 || snapshot.row >= m_rows.size())
        return;
    cancel();
    Row& row = m_rows[snapshot.row];
    // A successful applyUpdates makes the new values the original. If the transaction is then
    // rolled back, this puts the earlier original back, so the next post finds the differences
    // again and the WHERE uses the values from before the save.
    row.original = snapshot.original;
    row.current = snapshot.original;
    row.status = RowStatus::Unmodified;
    m_buffer = snapshot.buffer;
    // Looked up after the status is reset, because a row marked Deleted is not among the visible
    // ones.
    m_current = int(visibleRows().indexOf(snapshot.row));
    m_state = State::Edit;
}

void CachedDataSet::cancelUpdates()
{
    cancel();
    // Goes from the end, so a removal does not shift the rows still to be visited. Rows marked
    // Deleted become visible again.
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        Row& row = m_rows[i];
        if (row.status == RowStatus::Inserted) {
            m_rows.removeAt(i);
        } else {
            row.current = row.original;
            row.status = RowStatus::Unmodified;
        }
    }
    m_current = isEmpty() ? -1 : qBound(0, m_current, recordCount() - 1);
    m_eof = isEmpty();
}
