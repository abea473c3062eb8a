#include "FileDialog.h"

#include <QMimeDatabase>

namespace zeltak {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (!info.isFile()) {
        // Folders, drives and links: Qt names these without reading anything.
        return QFileIconProvider::type(info);
    }
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

FileDialog::FileDialog(QWidget* parent, QFileDialog::AcceptMode mode) : QFileDialog(parent) {
    // A native dialog would list the folder its own way, out of reach of the provider.
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(&m_iconProvider);
    setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen) {
        setFileMode(QFileDialog::ExistingFile);
    } else {
        setFileMode(QFileDialog::AnyFile);
        // The log window asks about replacing a file itself; Qt's dialog would ask a second
        // time.
        setOption(QFileDialog::DontConfirmOverwrite);
    }
}

} // namespace zeltak
