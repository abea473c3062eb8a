#include "FileReplace.h"

#include "FileDescriptor.h"

#include <QSaveFile>

namespace zeltak {

bool replaceFile(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    // Qt takes this way only when the folder refuses the temporary file (EACCES) and the file
    // itself may be written, as in a shared folder: the file is then rewritten in place, as
    // editors do. Everywhere else the save stays atomic.
    file.setDirectWriteFallback(true);
    // Unbuffered: QSaveFile::commit() ignores a failed flush of its own buffer (Qt 6.4) and
    // would rename the short temporary file over the old one; unbuffered, every write() is
    // checked here, where a failure can still cancel.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.flush() || !synced(file.handle())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace zeltak
