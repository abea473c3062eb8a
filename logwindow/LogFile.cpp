#include "LogFile.h"

#include "Charset.h"
#include "FileReplace.h"

#include <algorithm>
#include <optional>

namespace zeltak {

namespace {

std::optional<std::string> decodeStrict(std::string_view bytes, const std::string& charset) {
    CharsetConverter cd("UTF-8", charset);
    return cd.convert(bytes, [](std::string_view, std::string&) { return std::size_t{0}; });
}

// The length of the well-formed UTF-8 sequence that starts at p (its first byte not ASCII), or 0
// for none: no overlong forms, no surrogates (ED A0..BF), nothing beyond U+10FFFF, nothing cut
// short. glibc's iconv lets some of these through, so the check is done here.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = *p;
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte; the later ones are 80..BF
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD

// Every byte that does not begin a well-formed sequence becomes U+FFFD.
std::string replaceInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        const std::size_t length = *p < 0x80 ? 1 : utf8SequenceLength(p, end);
        if (length == 0) {
            out.append(Replacement);
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return out;
}

// What iconv made of a charset other than UTF-8 is checked too: the text box must be able to
// hold every byte of the log unchanged.
std::string validUtf8(std::string text) {
    if (isValidUtf8(text)) {
        return text;
    }
    return replaceInvalidUtf8(text);
}

// Charset names are ASCII and compare without regard to case, whatever the locale's own idea of
// case (a Turkish locale's lower-case I has no dot).
bool sameCharset(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

bool isUtf8Charset(const std::string& charset) {
    return sameCharset(charset, "UTF-8") || sameCharset(charset, "UTF8");
}

} // namespace

PathKind Path_Kind(const QString& path) {
    return pathKind(path);
}

LogFileRead Read_Log_File(const QString& path, std::size_t limit) {
    FileBytes file = readRegularFile(path, limit);
    LogFileRead result;
    result.status = file.status;
    if (file.status == ReadStatus::Ok) {
        // Decoding frees the raw bytes, or hands them on as they are when they are the text.
        result.text = Decode_Log_File(std::move(file.bytes), Log_File_Charset());
    }
    return result;
}

bool Write_Log_File(const QString& path, std::string_view text) {
    return replaceFile(path, Encode_Log_File(text, Log_File_Charset()));
}

std::string Log_File_Charset() {
    std::string codeset = localeCharset();
    if (codeset.empty() || sameCharset(codeset, "ANSI_X3.4-1968") ||
        sameCharset(codeset, "ASCII") || sameCharset(codeset, "US-ASCII")) {
        return "UTF-8";
    }
    return codeset;
}

bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t length = utf8SequenceLength(p, end);
        if (length == 0) {
            return false;
        }
        p += length;
    }
    return true;
}

std::string Decode_Log_File(std::string bytes, const std::string& charset) {
    const bool utf8 = isUtf8Charset(charset);
    if (utf8) {
        if (isValidUtf8(bytes)) {
            return bytes;
        }
    } else if (std::optional<std::string> text = decodeStrict(bytes, charset)) {
        return validUtf8(std::move(*text));
    }
    if (std::optional<std::string> text = decodeStrict(bytes, "CP932")) {
        return validUtf8(std::move(*text));
    }
    CharsetConverter cd("UTF-8", charset);
    if (utf8 || !cd.ok()) {
        // A charset this system does not know is read as UTF-8 too.
        return replaceInvalidUtf8(bytes);
    }
    return validUtf8(*cd.convert(bytes, [](std::string_view, std::string& out) {
        out.append(Replacement);
        return std::size_t{1};
    }));
}

std::string Encode_Log_File(std::string_view text, const std::string& charset) {
    CharsetConverter cd(charset, "UTF-8");
    if (!cd.ok()) {
        return std::string(text);
    }
    return *cd.convert(text, [](std::string_view rest, std::string& out) {
        out.push_back('?');
        // Skip the whole UTF-8 character the charset has no room for.
        std::size_t skip = 1;
        while (skip < rest.size() && (static_cast<unsigned char>(rest[skip]) & 0xC0) == 0x80) {
            ++skip;
        }
        return skip;
    });
}

} // namespace zeltak
