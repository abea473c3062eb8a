#include "Charset.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace zeltak {

std::string localeCharset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? codeset : "";
}

struct CharsetConverter::Handle {
    iconv_t cd;
};

CharsetConverter::CharsetConverter(const std::string& to, const std::string& from) {
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        m_handle = std::make_unique<Handle>(Handle{cd});
    }
}

CharsetConverter::~CharsetConverter() {
    if (m_handle) {
        iconv_close(m_handle->cd);
    }
}

bool CharsetConverter::ok() const {
    return m_handle != nullptr;
}

std::optional<std::string> CharsetConverter::convert(std::string_view in,
                                                     const OnInvalid& onInvalid) {
    if (!m_handle) {
        return std::nullopt;
    }
    const iconv_t cd = m_handle->cd;
    std::string out;
    out.reserve(in.size() + in.size() / 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[16384];
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut off by the end of the input.
        const std::size_t skip = std::min(onInvalid(std::string_view(inPtr, inLeft), out), inLeft);
        if (skip == 0) {
            return std::nullopt;
        }
        inPtr += skip;
        inLeft -= skip;
    }
    // A stateful charset may still owe the bytes that return it to its initial state.
    while (true) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r != static_cast<std::size_t>(-1) || errno != E2BIG) {
            return out;
        }
    }
}

} // namespace zeltak
