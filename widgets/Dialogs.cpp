#include "Dialogs.h"

#include "FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace zeltak {

namespace {

// The window that was active when a dialog opened is activated again once it closes, so that
// the keys typed next reach the control that had the focus there (Qt gives it back with the
// activation). Under openbox a closed transient dialog stays named as the active window, and no
// window of ours gets the focus.
class ActivationComesBack {
public:
    ActivationComesBack() : m_window(QApplication::activeWindow()) {}
    ~ActivationComesBack() {
        // A docked strip takes no focus (and Qt warns when asked to activate it).
        if (m_window && m_window->isVisible() &&
            !m_window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
            m_window->activateWindow();
        }
    }
    ActivationComesBack(const ActivationComesBack&) = delete;
    ActivationComesBack& operator=(const ActivationComesBack&) = delete;

private:
    QPointer<QWidget> m_window;
};

} // namespace

int QtDialogs::MsgBox(QWidget* parent, const QString& prompt, MsgBoxButtons buttons,
                      const QString& title) {
    const ActivationComesBack activation;
    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? AppTitle : title);
    box.setText(prompt);
    if (buttons == MsgBoxButtons::OkCancel) {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    const int answer = box.exec();
    if (buttons == MsgBoxButtons::OkOnly) {
        return vbOK;
    }
    return answer == QMessageBox::Ok ? vbOK : vbCancel;
}

std::optional<QString> QtDialogs::chooseFile(QWidget* parent, bool open) {
    const ActivationComesBack activation;
    FileDialog dialog(parent, open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Not the folder the program was started in, which for a program started from the menu is
    // wherever the desktop happened to be.
    dialog.setDirectory(m_folder.isEmpty() ? QDir::homePath() : m_folder);
    // Qt centres a dialog over its parent. The file dialog is far larger than the log window,
    // so centred it reaches up under the keep-above strip that sits on the log window's top edge.
    placeOver(&dialog, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    m_folder = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> QtDialogs::GetOpenFileName(QWidget* parent) {
    return chooseFile(parent, true);
}

std::optional<QString> QtDialogs::GetSaveFileName(QWidget* parent) {
    return chooseFile(parent, false);
}

void placeOver(QWidget* dialog, const QWidget* owner) {
    if (!owner) {
        return;
    }
    const QWidget* window = owner->window();
    const QRect ownerFrame = window->frameGeometry();
    // The dialog has no frame yet; it will get one like its owner's.
    dialog->ensurePolished();
    const QSize client =
        dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
    const QSize frame = client + (ownerFrame.size() - window->size());
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : ownerFrame;
    const int x =
        std::max(area.left(), std::min(ownerFrame.left(), area.right() + 1 - frame.width()));
    const int y =
        std::max(area.top(), std::min(ownerFrame.top(), area.bottom() + 1 - frame.height()));
    dialog->move(x, y);
}

} // namespace zeltak
