#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>

namespace zeltak {

QString UserFolders::home() {
    return QDir::homePath();
}

QString UserFolders::state() {
    // A relative value is invalid by the XDG base directory rules and is ignored.
    const QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        return home() + QStringLiteral("/.local/state");
    }
    return base;
}

QString UserFolders::runtime() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
}

QString UserFolders::stateInWords(const QString& name) {
    return QStringLiteral("$XDG_STATE_HOME/%1 (by default ~/.local/state/%1)").arg(name);
}

} // namespace zeltak
