#include "GapText.h"

#include <algorithm>
#include <cstring>

namespace zeltak {

namespace {

// Room left on each side of a text that has outgrown its buffer: a quarter of its size, so
// that growing at one end costs amortised constant time per byte.
std::size_t roomFor(std::size_t size) {
    return std::max<std::size_t>(256, size / 4);
}

// memmove that may be given no bytes at all, from the null buffer of an empty text.
void moveBytes(char* to, const char* from, std::size_t n) {
    if (n != 0) {
        std::memmove(to, from, n);
    }
}

} // namespace

bool GapText::sparse(std::size_t size) const {
    // A buffer much larger than its text gives the memory back (a log cleared or cut short);
    // a small one stays for the entries to come.
    return m_capacity > 64 * 1024 && m_capacity > 4 * (size + 2 * roomFor(size));
}

void GapText::assign(std::string_view text) {
    if (text.size() > m_capacity || sparse(text.size())) {
        // text may be this text's own bytes: they are copied before the old buffer goes.
        const std::size_t room = roomFor(text.size());
        auto data = std::make_unique_for_overwrite<char[]>(text.size() + 2 * room);
        moveBytes(data.get() + room, text.data(), text.size());
        m_data = std::move(data);
        m_capacity = text.size() + 2 * room;
        m_begin = room;
        m_end = room + text.size();
        return;
    }
    const std::size_t begin = (m_capacity - text.size()) / 2;
    moveBytes(m_data.get() + begin, text.data(), text.size());
    m_begin = begin;
    m_end = begin + text.size();
}

void GapText::clear() {
    if (sparse(0)) {
        m_data.reset();
        m_capacity = 0;
    }
    m_begin = m_capacity / 2;
    m_end = m_begin;
}

void GapText::replace(std::size_t offset, std::size_t removed, std::string_view added) {
    offset = std::min(offset, size());
    removed = std::min(removed, size() - offset);
    const std::size_t head = offset;
    const std::size_t tail = size() - offset - removed;
    char* const data = m_data.get();
    if (added.size() <= removed) {
        // Shrinking: the shorter side moves in over the bytes that go.
        const std::size_t shrink = removed - added.size();
        if (head < tail) {
            moveBytes(data + m_begin + shrink, data + m_begin, head);
            m_begin += shrink;
        } else {
            moveBytes(data + m_begin + offset + added.size(), data + m_begin + offset + removed,
                      tail);
            m_end -= shrink;
        }
    } else {
        // Growing: the shorter side moves out into the room beside it, if there is enough.
        const std::size_t grow = added.size() - removed;
        const bool roomBefore = m_begin >= grow;
        const bool roomAfter = m_capacity - m_end >= grow;
        if (roomBefore && (head <= tail || !roomAfter)) {
            moveBytes(data + m_begin - grow, data + m_begin, head);
            m_begin -= grow;
        } else if (roomAfter) {
            moveBytes(data + m_begin + offset + added.size(), data + m_begin + offset + removed,
                      tail);
            m_end += grow;
        } else {
            regrow(offset, removed, added.size());
        }
    }
    moveBytes(m_data.get() + m_begin + offset, added.data(), added.size());
    if (sparse(size())) {
        regrow(size(), 0, 0);
    }
}

void GapText::regrow(std::size_t offset, std::size_t removed, std::size_t hole) {
    const std::size_t newSize = size() - removed + hole;
    const std::size_t room = roomFor(newSize);
    const std::size_t capacity = newSize + 2 * room;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    const char* const old = m_data.get() + m_begin;
    moveBytes(data.get() + room, old, offset);
    moveBytes(data.get() + room + offset + hole, old + offset + removed, size() - offset - removed);
    m_data = std::move(data);
    m_capacity = capacity;
    m_begin = room;
    m_end = room + newSize;
}

} // namespace zeltak
