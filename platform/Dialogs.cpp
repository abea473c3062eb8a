#include "Dialogs.h"

#include "Toolkit.h"

#include <QFileDialog>
#include <QMessageBox>

namespace zeltak {

int QtDialogs::MsgBox(QWidget* parent, const QString& prompt, MsgBoxButtons buttons,
                      const QString& title) {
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

namespace {

// Qt centres a dialog over its parent. The file dialog is far larger than the log window, so
// centred it reaches up under the keep-above strip that sits on the log window's top edge.
std::optional<QString> runFileDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // The log window asks about replacing a file itself; Qt's dialog would ask a second time.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    placeOver(&dialog, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList paths = dialog.selectedFiles();
    if (paths.isEmpty() || paths.constFirst().isEmpty()) {
        return std::nullopt;
    }
    return paths.constFirst();
}

} // namespace

std::optional<QString> QtDialogs::GetOpenFileName(QWidget* parent) {
    return runFileDialog(parent, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::GetSaveFileName(QWidget* parent) {
    return runFileDialog(parent, QFileDialog::AcceptSave);
}

} // namespace zeltak
