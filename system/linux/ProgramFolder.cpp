#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

namespace zeltak {

QString programFolder() {
    // Without /proc (a bare chroot) there is no name for it.
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return program.isEmpty() ? QString() : QFileInfo(program).path();
}

} // namespace zeltak
