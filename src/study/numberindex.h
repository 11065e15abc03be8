#pragma once

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane {

// Question number (UTF-8) -> index, looked up once for every answer in the progress log. Numbers
// of up to seven bytes, which is all of them in practice, are packed into one integer in an
// open-addressing table: a lookup touches one slot of a flat array instead of a hash node and a
// string.
class NumberIndex
{
public:
    void reserve(size_t count)
    {
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        rebuild(size);
    }

    // Keeps the first index given for a number; returns it.
    int insert(const QByteArray &number, int index)
    {
        const std::uint64_t key = pack(number);
        if (!key)
            return *m_long.insert(number, m_long.value(number, index));
        if ((m_used + 1) * 2 > m_slots.size())
            rebuild(m_slots.size() * 2);
        Slot &slot = find(key);
        if (!slot.key) {
            slot = {key, index};
            ++m_used;
        }
        return slot.index;
    }

    int value(const char *data, qsizetype size) const
    {
        const std::uint64_t key = pack(data, size);
        if (!key)
            return m_long.value(QByteArray::fromRawData(data, size), -1);
        if (m_slots.empty())
            return -1;
        const Slot &slot = const_cast<NumberIndex *>(this)->find(key);
        return slot.key ? slot.index : -1;
    }
    int value(const QByteArray &number) const { return value(number.constData(), number.size()); }

private:
    struct Slot
    {
        std::uint64_t key = 0; // 0: empty
        int index = -1;
    };

    // The bytes and their count in the top byte; 0 for what does not fit.
    static std::uint64_t pack(const char *data, qsizetype size)
    {
        if (size < 1 || size > 7)
            return 0;
        std::uint64_t key = 0;
        std::memcpy(&key, data, static_cast<size_t>(size));
        return key | (static_cast<std::uint64_t>(size) << 56);
    }
    static std::uint64_t pack(const QByteArray &number) { return pack(number.constData(), number.size()); }

    Slot &find(std::uint64_t key)
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (m_slots[at].key && m_slots[at].key != key)
            at = (at + 1) & mask;
        return m_slots[at];
    }

    void rebuild(size_t size)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(size, Slot{});
        m_used = 0;
        for (const Slot &slot : old) {
            if (slot.key) {
                find(slot.key) = slot;
                ++m_used;
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    QHash<QByteArray, int> m_long;
};

} // namespace corvane
