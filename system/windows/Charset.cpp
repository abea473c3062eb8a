#include "Charset.h"

#include "Win32.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The system's own conversions (MultiByteToWideChar, WideCharToMultiByte), through UTF-16. They
// tell that a piece of text cannot be converted, not where: in a piece that fails, the longest
// start that converts is found by halving, at the ends of characters (stepping by the code
// page's lead bytes), and the sequence after it is handed to onInvalid. Only code pages whose
// characters are one or two bytes (the ANSI code pages, CP932 among them) and UTF-8 are known here:
// the system checks no others.
namespace zeltak {

namespace {

// Bytes converted in one turn, at most; after a failure the turns start small again, so that
// text with many bad bytes is not gone through again and again in large pieces.
constexpr std::size_t PieceBytes = 65536;
constexpr std::size_t FirstPieceAfterFailure = 64;

bool sameLetters(std::string_view a, std::string_view b) {
    const auto upper = [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return upper(x) == upper(y); });
}

// "UTF-8", "CP932", "windows-1252": the code page, or 0 for a name not known here.
UINT codePageOf(std::string_view name) {
    if (sameLetters(name, "UTF-8") || sameLetters(name, "UTF8")) {
        return CP_UTF8;
    }
    for (const std::string_view prefix : {std::string_view("CP"), std::string_view("WINDOWS-")}) {
        if (name.size() > prefix.size() && sameLetters(name.substr(0, prefix.size()), prefix)) {
            UINT number = 0;
            for (const char c : name.substr(prefix.size())) {
                if (c < '0' || c > '9' || number > 100000) {
                    return 0;
                }
                number = number * 10 + static_cast<UINT>(c - '0');
            }
            return number;
        }
    }
    return 0;
}

struct CodePage {
    UINT number = 0;
    // Lead bytes of two-byte characters; none in a code page of single bytes.
    std::array<bool, 256> lead{};
};

std::optional<CodePage> codePage(const std::string& name) {
    CodePage page;
    page.number = codePageOf(name);
    if (page.number == CP_UTF8) {
        return page;
    }
    CPINFO info{};
    if (page.number == 0 || !::IsValidCodePage(page.number) || !::GetCPInfo(page.number, &info) ||
        info.MaxCharSize > 2) {
        return std::nullopt;
    }
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1] && b < 256; ++b) {
            page.lead[b] = true;
        }
    }
    return page;
}

// The bytes of the character that starts at text[0]; a sequence cut short by the end is
// all that is left.
std::size_t characterLength(const CodePage& page, std::string_view text) {
    const auto first = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (page.number == CP_UTF8) {
        length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    } else if (page.lead[first]) {
        length = 2;
    }
    return std::min(length, text.size());
}

// The longest start of text, at most about limit bytes, that ends at a character's end.
std::size_t pieceLength(const CodePage& page, std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t at = 0;
    if (page.number == CP_UTF8) {
        at = limit;
        // Back to the start of a character: at most three continuation bytes.
        for (int back = 0; back < 3 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
             ++back) {
            --at;
        }
        return at;
    }
    while (at < limit) {
        at += characterLength(page, text.substr(at));
    }
    return at;
}

// text as UTF-16, or nullopt where it holds a sequence the code page has no character for.
bool decode(const CodePage& page, std::string_view text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) {
        return true;
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(page.number, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(page.number, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                                 length) == length;
}

// Appends wide in the code page to out; false, with nothing appended, where a character has
// no place in it (no best fit: "∞" must not become "8").
bool encode(const CodePage& page, std::wstring_view wide, std::string& out) {
    if (wide.empty()) {
        return true;
    }
    const int size = static_cast<int>(wide.size());
    const bool utf8 = page.number == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const used = utf8 ? nullptr : &usedDefault;
    const int length =
        ::WideCharToMultiByte(page.number, flags, wide.data(), size, nullptr, 0, nullptr, used);
    if (length <= 0 || usedDefault) {
        return false;
    }
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(length));
    if (::WideCharToMultiByte(page.number, flags, wide.data(), size, out.data() + before, length,
                              nullptr, used) != length ||
        usedDefault) {
        out.resize(before);
        return false;
    }
    return true;
}

} // namespace

std::string localeCharset() {
    const UINT page = ::GetACP();
    return page == CP_UTF8 ? std::string("UTF-8") : "CP" + std::to_string(page);
}

struct CharsetConverter::Handle {
    CodePage to;
    CodePage from;
};

CharsetConverter::CharsetConverter(const std::string& to, const std::string& from) {
    const std::optional<CodePage> target = codePage(to);
    const std::optional<CodePage> source = codePage(from);
    if (target && source) {
        m_handle = std::make_unique<Handle>(Handle{*target, *source});
    }
}

CharsetConverter::~CharsetConverter() = default;

bool CharsetConverter::ok() const {
    return m_handle != nullptr;
}

std::optional<std::string> CharsetConverter::convert(std::string_view in,
                                                     const OnInvalid& onInvalid) {
    if (!m_handle) {
        return std::nullopt;
    }
    const CodePage& from = m_handle->from;
    const CodePage& to = m_handle->to;
    std::string out;
    out.reserve(in.size() + in.size() / 2 + 16);
    std::wstring wide;
    std::string probe;
    std::vector<std::size_t> ends;
    std::size_t limit = PieceBytes;
    while (!in.empty()) {
        const std::size_t piece = pieceLength(from, in, limit);
        if (decode(from, in.substr(0, piece), wide) && encode(to, wide, out)) {
            in.remove_prefix(piece);
            limit = std::min(PieceBytes, 2 * limit);
            continue;
        }
        limit = FirstPieceAfterFailure;
        // The longest run of whole characters at its start that converts, by halving: the
        // character after it is the one that fails. That run goes out first, in one turn.
        ends.clear();
        for (std::size_t at = 0; at < piece;) {
            at += characterLength(from, in.substr(at));
            ends.push_back(at);
        }
        std::size_t converts = 0;        // characters known to convert
        std::size_t fails = ends.size(); // characters known not to
        while (fails - converts > 1) {
            const std::size_t middle = converts + (fails - converts) / 2;
            probe.clear();
            if (decode(from, in.substr(0, ends[middle - 1]), wide) && encode(to, wide, probe)) {
                converts = middle;
            } else {
                fails = middle;
            }
        }
        const std::size_t good = converts == 0 ? 0 : ends[converts - 1];
        if (!decode(from, in.substr(0, good), wide) || !encode(to, wide, out)) {
            return std::nullopt; // the system changed its mind: nothing sound to hand on
        }
        in.remove_prefix(good);
        const std::size_t skip = std::min(onInvalid(in, out), in.size());
        if (skip == 0) {
            return std::nullopt;
        }
        in.remove_prefix(skip);
    }
    return out;
}

} // namespace zeltak
