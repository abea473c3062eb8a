#include "Dialogs.h"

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

std::optional<QString> QtDialogs::GetOpenFileName(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<QString> QtDialogs::GetSaveFileName(QWidget* parent) {
    // The log window asks about replacing a file itself; Qt's dialog would ask a second time.
    const QString path = QFileDialog::getSaveFileName(parent, QString(), QString(), QString(),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace zeltak
