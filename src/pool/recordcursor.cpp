/*
 * Keeps a sorted vector of rowids and a position in it, and reads fields from PoolStore only for
 * the current record. readCurrent fills m_values and ends every move and edit. m_adding and m_gap
 * take precedence over the position: while either is set, index() is -1 and the values are empty.
 */
#include "pool/recordcursor.h"

#include <algorithm>

namespace corvane {

RecordCursor::RecordCursor(std::shared_ptr<PoolStore> store, const TableSpec &table)
    : m_store(std::move(store))
    , m_table(table)
{
    readCurrent();
}

void RecordCursor::load()
{
    m_rowids = m_store->rowids(m_table);
    m_position = -1;
    m_gap = false;
    m_adding = false;
    readCurrent();
}

int RecordCursor::index() const
{
    // Gives -1 for a position of -1 or count(), after a delete, and while adding.
    if (m_adding || m_gap || m_position < 0 || m_position >= count())
        return -1;
    return m_position;
}

void RecordCursor::moveTo(int index)
{
    m_adding = false;
    m_gap = false;
    // Clamped to -1 through count(): with three records, moveTo(7) stands after the last one.
    m_position = std::clamp(index, -1, count());
    readCurrent();
}

int RecordCursor::nextIndex() const
{
    // After a delete the record that followed the deleted one now stands at its place.
    return m_gap ? m_position : m_position + 1;
}

int RecordCursor::previousIndex() const
{
    return m_position - 1;
}

std::optional<int> RecordCursor::findFirst(int field, const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    for (std::int64_t rowid : m_store->find(m_table, field, value)) {
        // The keyset is in rowid order; records another program added since it loaded are not in it.
        const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
        if (it != m_rowids.end() && *it == rowid)
            return static_cast<int>(it - m_rowids.begin());
    }
    return std::nullopt;
}

void RecordCursor::beginAdd()
{
    m_adding = true;
    readCurrent();
}

void RecordCursor::storeAdded(const QStringList &values)
{
    const std::int64_t rowid = m_store->insert(m_table, values);
    // A new rowid is usually the largest, so it is appended; otherwise it is inserted at its
    // sorted place.
    if (m_rowids.empty() || rowid > m_rowids.back())
        m_rowids.push_back(rowid);
    else
        m_rowids.insert(std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid), rowid);
    m_adding = false;
    readCurrent();
}

void RecordCursor::cancelAdd()
{
    m_adding = false;
    readCurrent();
}

void RecordCursor::storeChanges(const std::map<int, QString> &changed)
{
    if (index() < 0)
        return;
    // The index() check above keeps m_position within m_rowids here.
    m_store->update(m_table, m_rowids.at(static_cast<size_t>(m_position)), changed);
    readCurrent();
}

void RecordCursor::removeCurrent()
{
    if (index() < 0)
        return;
    m_store->remove(m_table, m_rowids.at(static_cast<size_t>(m_position)));
    // The position stays where it was and m_gap is set, so nextIndex names the record that slid
    // into this place.
    m_rowids.erase(m_rowids.begin() + m_position);
    m_gap = true;
    readCurrent();
}

void RecordCursor::readCurrent()
{
    const int current = index();
    std::optional<QStringList> fields;
    if (current >= 0)
        fields = m_store->record(m_table, m_rowids.at(static_cast<size_t>(current)));
    if (fields) {
        m_values = *fields;
    } else {
        // No record, a pending one, or a record another program deleted: every field is empty.
        m_values = QStringList();
        for (qsizetype i = 0; i < m_table.fields.size(); ++i)
            m_values << QString();
    }
}

} // namespace corvane
