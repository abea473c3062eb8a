#include "UserFolders.h"

#include <QDir>

#include <windows.h>

#include <shlobj.h>

namespace zeltak {

namespace {

QString knownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    QString folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) {
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    }
    ::CoTaskMemFree(path);
    return folder;
}

} // namespace

QString UserFolders::home() {
    const QString profile = knownFolder(FOLDERID_Profile);
    return profile.isEmpty() ? QDir::homePath() : profile;
}

// %LOCALAPPDATA%: this machine's, not carried to others with a roaming profile, as a log of
// what was done on it should not be.
QString UserFolders::state() {
    const QString local = knownFolder(FOLDERID_LocalAppData);
    return local.isEmpty() ? home() + QStringLiteral("/AppData/Local") : local;
}

// Windows has no folder that goes with the session; the instance channel, the one that asks
// for it on Linux, is a named pipe here.
QString UserFolders::runtime() {
    return {};
}

QString UserFolders::stateInWords(const QString& name) {
    return QStringLiteral("%LOCALAPPDATA%\\") + name;
}

} // namespace zeltak
