#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace zeltak {

// A text in one buffer with free room before and after it, so that it grows at either end
// without moving what it holds, and an edit in the middle moves only the shorter side. The
// history log takes every new entry at its front: as a std::string, each entry would copy the
// whole log.
class GapText {
public:
    GapText() = default;
    GapText(const GapText& other) { assign(other.view()); }
    GapText& operator=(const GapText& other) {
        if (this != &other) {
            assign(other.view());
        }
        return *this;
    }

    std::string_view view() const { return {m_data.get() + m_begin, m_end - m_begin}; }
    std::size_t size() const { return m_end - m_begin; }
    bool empty() const { return m_end == m_begin; }

    void assign(std::string_view text);
    void clear();
    // The removed bytes from offset on become added (which must not lie in this text); offset
    // and removed are cut to the text.
    void replace(std::size_t offset, std::size_t removed, std::string_view added);
    void prepend(std::string_view text) { replace(0, 0, text); }

private:
    bool sparse(std::size_t size) const;
    // Moves the text into a new buffer with room on both sides, leaving a hole of `hole` bytes
    // at offset in place of removed bytes there.
    void regrow(std::size_t offset, std::size_t removed, std::size_t hole);

    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

} // namespace zeltak
