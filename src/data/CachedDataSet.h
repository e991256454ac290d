#pragma once

#include "data/DbError.h"
#include "data/FieldInfo.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class Connection;

// An in-memory copy of a query's result with a current row, local edit/post/cancel and change
// tracking; applyUpdates() sends the pending changes to one table, a statement per row, with
// only the changed columns. The plant's working copies and reference lists live in these.
class CachedDataSet {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class RowStatus { Unmodified, Modified, Inserted, Deleted };
    enum class UpdateKind { Modify, Insert, Delete };
    // What to do with a row the database refused: keep it pending, drop its changes,
    // take it as applied, or stop applying.
    enum class ReconcileAction { Skip, Cancel, Merge, Abort };

    explicit CachedDataSet(QString name = {});

    const QString& name() const { return m_name; }

    // Runs the statement and loads every row; the first row becomes current. Throws DbError.
    void open(Connection& connection, const QString& sql, const QVariantMap& params = {});
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    const QList<FieldInfo>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    FieldInfo& field(const QString& name); // throws AppError for an unknown field

    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_current; } // 0-based, -1 when empty
    void setRecNo(int row);
    void first();
    bool next(); // false at the end
    bool eof() const { return m_eof; }
    bool locate(const QString& fieldName, const QVariant& value);

    QVariant value(const QString& fieldName) const;
    QVariant oldValue(const QString& fieldName) const;
    void setValue(const QString& fieldName, const QVariant& value); // needs Edit or Insert state

    void edit();
    void append();
    void post();   // runs beforePost (which may throw), then afterPost
    void cancel(); // drops the edit buffer
    void deleteRecord();

    void setUpdateTable(const QString& table) { m_updateTable = table; }
    const QString& updateTable() const { return m_updateTable; }
    void setProviderFlags(const QString& fieldName, ProviderFlags flags) { field(fieldName).flags = flags; }
    ProviderFlags providerFlags(const QString& fieldName) const;

    int changeCount() const;
    RowStatus rowStatus() const;
    // Returns how many rows the database refused. Inside a transaction each row runs under a
    // savepoint, so a refused row leaves the rest of the transaction intact. With nothing pending
    // it does nothing at all (afterApplyUpdates does not fire).
    int applyUpdates(Connection& connection, int maxErrors = -1);
    void cancelUpdates();

    // The row in editing as the database holds it and as it is edited. A transaction rolled back
    // after the row was applied leaves the row as if written: restoreEdit() puts it back in
    // editing as it was when the snapshot was taken, so applying it again writes it again.
    struct EditSnapshot {
        int row = -1;
        QVariantList original;
        QVariantList buffer;
    };
    EditSnapshot editSnapshot() const;
    void restoreEdit(const EditSnapshot& snapshot);

    std::function<void(CachedDataSet&)> beforePost;
    std::function<void(CachedDataSet&)> afterPost;
    std::function<void(CachedDataSet&)> afterApplyUpdates;
    std::function<void(CachedDataSet&)> afterScroll;
    std::function<ReconcileAction(CachedDataSet&, const DbError&, UpdateKind)> onReconcileError;

private:
    struct Row {
        QVariantList original;
        QVariantList current;
        RowStatus status = RowStatus::Unmodified;
    };

    QList<int> visibleRows() const;
    Row& currentRow();
    const Row& currentRow() const;
    const QVariantList& currentValues() const;
    void scrolled();
    void applyRow(Connection& connection, Row& row);
    static bool sameValue(const QVariant& a, const QVariant& b);

    QString m_name;
    QString m_updateTable;
    QList<FieldInfo> m_fields;
    QList<Row> m_rows; // deleted rows stay here until applied
    State m_state = State::Inactive;
    int m_current = -1; // index among the visible rows
    bool m_eof = true;
    QVariantList m_buffer; // edit/insert buffer
};
