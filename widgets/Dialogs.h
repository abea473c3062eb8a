#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace zeltak {

enum class MsgBoxButtons { OkOnly, OkCancel };

// What MsgBox returns.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;

inline const QString AppTitle = QStringLiteral("ZELTAK");

// Message boxes and file dialogs, behind an interface so that tests answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Modal; returns vbOK or vbCancel (closing the box counts as Cancel, or as OK when OK is the
    // only button).
    virtual int MsgBox(QWidget* parent, const QString& prompt, MsgBoxButtons buttons,
                       const QString& title = AppTitle) = 0;

    // The chosen path, or nullopt on Cancel or any failure of the dialog.
    virtual std::optional<QString> GetOpenFileName(QWidget* parent) = 0;
    // As above. The dialog itself does not ask about replacing an existing file.
    virtual std::optional<QString> GetSaveFileName(QWidget* parent) = 0;
};

// The real thing: QMessageBox and QFileDialog. The file dialogs open in the folder of the file
// last chosen in either, at first in the home folder.
class QtDialogs final : public Dialogs {
public:
    int MsgBox(QWidget* parent, const QString& prompt, MsgBoxButtons buttons,
               const QString& title = AppTitle) override;
    std::optional<QString> GetOpenFileName(QWidget* parent) override;
    std::optional<QString> GetSaveFileName(QWidget* parent) override;

private:
    std::optional<QString> chooseFile(QWidget* parent, bool open);

    QString m_folder;
};

// Puts a top-level dialog that is about to open with its top-left corner on its owner window's,
// moved only as far as it takes to keep it on the owner's screen.
void placeOver(QWidget* dialog, const QWidget* owner);

} // namespace zeltak
