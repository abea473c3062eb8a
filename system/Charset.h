#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zeltak {

// The character set of the locale's text, by the name the converter below knows it by (on
// Linux nl_langinfo(CODESET): "UTF-8", "EUC-JP", "ANSI_X3.4-1968" for the C locale); empty
// when the system does not say.
std::string localeCharset();

// Converts text from one character set to another, both named as the locale names them;
// "UTF-8" and "CP932" (Japanese Windows) are known by these names too.
class CharsetConverter {
public:
    CharsetConverter(const std::string& to, const std::string& from);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // false where either character set is unknown here.
    bool ok() const;

    // Called at a sequence that cannot be converted, with the rest of the input and the output
    // so far; returns how many input bytes to skip, or 0 to give up.
    using OnInvalid = std::function<std::size_t(std::string_view rest, std::string& out)>;

    // Converts all of in, from the initial state; nullopt where onInvalid gave up.
    std::optional<std::string> convert(std::string_view in, const OnInvalid& onInvalid);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

} // namespace zeltak
