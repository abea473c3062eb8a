#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

#include <windows.h>

namespace zeltak {

QString programFolder() {
    // GetModuleFileNameW cuts a long path to the buffer without saying so, other than by filling
    // it: the buffer grows until the name fits.
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            const QString program = QString::fromWCharArray(name.data(), static_cast<int>(length));
            return QFileInfo(QDir::fromNativeSeparators(program)).path();
        }
        if (name.size() >= 32768) {
            return {};
        }
        name.resize(name.size() * 2);
    }
}

} // namespace zeltak
