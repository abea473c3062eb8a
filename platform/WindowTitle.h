#pragma once

#include <QList>
#include <QString>

#include <string>
#include <string_view>

namespace zeltak {

// A window's title cut to its first maxChars characters (code points, not bytes or UTF-16
// units), as UTF-8: what GetWindowText answers. "" when maxChars is 0 or less. Inline, so that
// the xcb backend, which is built apart for its tests, shares it without a library of its own.
inline std::string cutTitle(const QString& title, int maxChars) {
    if (maxChars <= 0) {
        return {};
    }
    QList<uint> chars = title.toUcs4();
    if (chars.size() > maxChars) {
        chars.resize(maxChars);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size())
        .toStdString();
}

// The same of a title as an X server hands it out, in bytes that should be UTF-8: it ends at
// its first NUL (a C buffer's end), and a byte that starts no valid sequence counts as one
// character and becomes U+FFFD, so the result is always valid UTF-8 and never ends inside a
// sequence.
inline std::string cutTitle(std::string_view utf8, int maxChars) {
    if (maxChars <= 0) {
        return {};
    }
    const std::string_view::size_type end = utf8.find('\0');
    if (end != std::string_view::npos) {
        utf8 = utf8.substr(0, end);
    }
    // Qt turns every malformed sequence into U+FFFD, so counting code points afterwards never
    // splits a character and never reads past a truncated one.
    return cutTitle(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), maxChars);
}

} // namespace zeltak
