#pragma once

#include <QFileDialog>
#include <QFileIconProvider>

namespace zeltak {

// Icons and type names from the name alone. Qt's own provider looks a file's type up by its
// contents when the name says nothing: the file dialog would open and read every such file in
// the folder it lists, and under /proc, as root, block for good on /proc/kmsg (eating kernel
// messages while it waits).
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

namespace detail {
// Constructed before the dialog and destroyed after it: the dialog's model uses the provider
// from its own thread until the model is gone.
struct IconProviderHolder {
    NameOnlyIconProvider m_iconProvider;
};
} // namespace detail

// Qt's widget file dialog, set up never to open a file while it lists a folder.
class FileDialog final : private detail::IconProviderHolder, public QFileDialog {
public:
    FileDialog(QWidget* parent, QFileDialog::AcceptMode mode);
};

} // namespace zeltak
