#pragma once

#include "pool/poolstore.h"

#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// A keyset cursor over one table: the rowids in table order, loaded when it opens and at
// Refresh, with the records the program adds appended and the ones it deletes removed.
// Fields are read by rowid only for the record that becomes current, so opening a large
// pool costs one pass over its rowids and nothing more.
//
// The cursor stands on a current record, on a pending new record, or on none (before the first,
// after the last, after a delete). It moves; the data control around it raises the events.
class RecordCursor
{
public:
    RecordCursor(std::shared_ptr<PoolStore> store, const TableSpec &table);

    const TableSpec &table() const { return m_table; }
    PoolStore &store() { return *m_store; }

    // Loads the keyset; stands on no record until the first move.
    void load();
    int count() const { return static_cast<int>(m_rowids.size()); }
    // The index of the current record, or -1 when there is none.
    int index() const;
    bool hasCurrent() const { return index() >= 0; }
    bool isAdding() const { return m_adding; }
    // The fields of the current record; empty texts when there is none or a new one is pending.
    const QStringList &values() const { return m_values; }

    // Moves onto the record at an index (0 .. count()-1), or off the ends when outside.
    void moveTo(int index);
    // The target of each move from where the cursor stands now.
    int nextIndex() const;
    int previousIndex() const;

    // The index of the first record, in cursor order, whose field equals the value
    // (ASCII letter case ignored); nothing for the empty value or no match.
    std::optional<int> findFirst(int field, const QString &value);

    void beginAdd();
    // Stores the pending record and ends it; the cursor is back on the record current before.
    void storeAdded(const QStringList &values);
    void cancelAdd();
    void storeChanges(const std::map<int, QString> &changed);
    // Removes the current record from the table; afterwards no record is current.
    void removeCurrent();

private:
    void readCurrent();

    std::shared_ptr<PoolStore> m_store;
    TableSpec m_table;
    std::vector<std::int64_t> m_rowids;
    // -1 before the first record, count() after the last; m_gap marks a deleted record's place.
    int m_position = -1;
    bool m_gap = false;
    bool m_adding = false;
    QStringList m_values;
};

} // namespace corvane
