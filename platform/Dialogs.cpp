#include "Dialogs.h"

#include "FileDialog.h"
#include "Toolkit.h"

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

std::optional<QString> chooseFile(QWidget* parent, QFileDialog::AcceptMode mode) {
    FileDialog dialog(parent, mode);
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
    return path;
}

} // namespace

std::optional<QString> QtDialogs::GetOpenFileName(QWidget* parent) {
    return chooseFile(parent, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::GetSaveFileName(QWidget* parent) {
    return chooseFile(parent, QFileDialog::AcceptSave);
}

} // namespace zeltak
