#include "frmLogView.h"

#include "Fonts.h"
#include "LogFile.h"
#include "LogFileText.h"
#include "LogTextBox.h"
#include "StayRestored.h"
#include "Twips.h"
#include "TwipsGeometry.h"
#include "WindowFrame.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>

#include <new>

using namespace zeltak;

namespace {

// Client area below the menu bar, its designed position, and the text box, in twips.
constexpr int ClientWidth = 4365;
constexpr int ClientHeight = 3240;
constexpr int DesignLeft = 2100;
constexpr int DesignTop = 2730;
constexpr int LogLeft = 60;
constexpr int LogTop = 60;
constexpr int LogWidth = 4245;
constexpr int LogHeight = 3105;

// A fill shorter than this needs no progress bar.
constexpr qint64 QuietFillMs = 300;

} // namespace

frmLogView::frmLogView(HistoryLog& log, LogViewOwner& owner, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent, frameFlags(FrameStyle::FixedDialog, false)), m_log(log), m_owner(owner),
      m_dialogs(dialogs) {
    setWindowTitle(tr("ZELTAK - LogView"));

    auto* client = new QWidget(this);
    client->setFixedSize(twipsToPixels(ClientWidth), twipsToPixels(ClientHeight));
    setCentralWidget(client);

    txtLog = new QPlainTextEdit(client);
    setTwipsGeometry(txtLog, LogLeft, LogTop, LogWidth, LogHeight);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtLog->setFont(japaneseFont(9));

    txtLog->setAccessibleName(tr("履歴"));
    txtLog->setAccessibleDescription(tr("開始、ラップ、停止、リセットの記録。編集できます"));

    // Without a mnemonic, Alt+F would reach the text box and type an "f" into the log.
    mnuFile = menuBar()->addMenu(tr("&File"));
    mnuNew = mnuFile->addAction(tr("&New"));
    mnuNew->setShortcut(QKeySequence::New);
    mnuOpen = mnuFile->addAction(tr("&Open"));
    mnuOpen->setShortcut(QKeySequence::Open);
    mnuPrevious = mnuFile->addAction(tr("前回のログを開く"));
    mnuSave = mnuFile->addAction(tr("&Save"));
    mnuSave->setShortcut(QKeySequence::Save);
    mnuEnd = mnuFile->addAction(tr("&End"));

    // The window takes exactly the client area plus its menu bar; the user cannot resize it.
    // A size set before the first show also keeps Qt from adjusting it then, which would lose
    // the fact that a move() before the show places the frame, not the client area (the
    // window would open with its title bar hidden under the strip).
    setFixedSize(client->width(), menuBar()->sizeHint().height() + client->height());
    move(twipsToPixels(DesignLeft), twipsToPixels(DesignTop));
    stayRestored(this);

    m_textBox = new LogTextBox(*txtLog);
    m_fillBar = new QProgressBar(client);
    const QRect box = txtLog->geometry();
    const int barHeight = m_fillBar->sizeHint().height();
    m_fillBar->setGeometry(box.left() + 2, box.bottom() - 1 - barHeight,
                           box.width() - 4 - txtLog->verticalScrollBar()->sizeHint().width(),
                           barHeight);
    m_fillBar->hide();

    connect(m_textBox, &LogTextBox::edited, this, &frmLogView::txtLog_Change);
    connect(m_textBox, &LogTextBox::fillProgress, this, &frmLogView::fillProgress);
    connect(mnuFile, &QMenu::aboutToShow, this, &frmLogView::mnuFile_Click);
    connect(mnuNew, &QAction::triggered, this, &frmLogView::mnuNew_Click);
    connect(mnuOpen, &QAction::triggered, this, &frmLogView::mnuOpen_Click);
    connect(mnuPrevious, &QAction::triggered, this, &frmLogView::mnuPrevious_Click);
    connect(mnuSave, &QAction::triggered, this, &frmLogView::mnuSave_Click);
    connect(mnuEnd, &QAction::triggered, this, &frmLogView::mnuEnd_Click);
}

frmLogView::~frmLogView() = default;

void frmLogView::writeLog(std::string_view text) {
    m_fillClock.start();
    m_textBox->fill(std::string(text));
}

void frmLogView::prependLog(std::string_view line, std::string_view) {
    if (!m_textBox->prepend(line)) {
        // Bytes that are not UTF-8 come out of the box otherwise: the box's are the log.
        m_log.Mirror_Back(m_textBox->text());
    }
}

bool frmLogView::isFilling() const {
    return m_textBox->isFilling();
}

void frmLogView::forgetHistory() {
    m_textBox->forgetHistory();
}

void frmLogView::dropNativeWindow() {
    if (!isVisible() && testAttribute(Qt::WA_WState_Created)) {
        destroy();
    }
}

void frmLogView::showBelow(const QWidget& strip) {
    dropNativeWindow();
    setWindowTop(this, windowHeight(&strip) + windowTop(&strip));
    setWindowLeft(this, windowLeft(&strip));
    // txtLog := strLogSave: the mirror keeps the box holding exactly that, so writing it again
    // would only lose the user's cursor and scroll position, and take seconds on a long log.
    // A box of another length cannot hold the log, whatever went wrong; it is filled anew.
    if (!isFilling() && m_textBox->size() != m_log.strLogSave().size()) {
        writeLog(m_log.strLogSave());
    }
    if (!isVisible()) {
        m_owner.logViewAboutToMap(*this);
    }
    show();
    // Already open under another window, show() alone would leave it there.
    raise();
    activateWindow();
    m_owner.logViewShown(*this);
}

std::string frmLogView::boxText() const {
    return m_textBox->text();
}

void frmLogView::fillProgress(qint64 done, qint64 total) {
    if (done >= total) {
        m_fillBar->hide();
        return;
    }
    // The bar counts kilobytes: a log within the size limit fits its int range.
    m_fillBar->setRange(0, static_cast<int>(total / 1024));
    m_fillBar->setValue(static_cast<int>(done / 1024));
    if (m_fillBar->isHidden() && m_fillClock.elapsed() >= QuietFillMs) {
        m_fillBar->show();
    }
}

void frmLogView::replaceLog(std::string_view text) {
    writeLog(text);
    m_log.Mirror_Back(text);
}

void frmLogView::txtLog_Change(std::size_t offset, std::size_t removed, const std::string& added) {
    // Only the user's changes come here: the program's own writes already match the log, so
    // the bytes the edit replaced are all that differ.
    m_log.Mirror_Back(offset, removed, added);
}

void frmLogView::mnuFile_Click() {
    if (!m_owner.blnMove()) {
        m_owner.Change_Move();
    }
}

bool frmLogView::discardAllowed() {
    return txtLog->document()->isEmpty() ||
           m_dialogs.MsgBox(this, tr("現在の内容を破棄します、よろしいですか"),
                            MsgBoxButtons::OkCancel, tr("確認")) == vbOK;
}

void frmLogView::mnuNew_Click() {
    if (discardAllowed()) {
        replaceLog(std::string());
    }
}

void frmLogView::mnuOpen_Click() {
    const std::optional<QString> path = m_dialogs.GetOpenFileName(this);
    if (!path) {
        return;
    }
    replaceLogByReading([&path] { return Read_Log_File(*path); },
                        [](LogFileRead& file) -> std::optional<std::string> {
                            std::string text = Read_Log_Lines(file.text);
                            std::string().swap(file.text);
                            return text;
                        });
}

void frmLogView::mnuPrevious_Click() {
    // Looked up before anything is asked: with no kept log there is nothing to discard for.
    replaceLogByReading([this] { return m_owner.previousLog(); },
                        [this](LogFileRead& kept) -> std::optional<std::string> {
                            if (!discardAllowed()) {
                                return std::nullopt;
                            }
                            return std::move(kept.text);
                        });
}

void frmLogView::replaceLogByReading(
    const std::function<LogFileRead()>& read,
    const std::function<std::optional<std::string>(LogFileRead&)>& toLog) {
    // Translated before the file is read: out of memory, the handlers below must need no new
    // text.
    const QString noFile = tr("ファイルが存在しません");
    const QString tooLarge = tr("ファイルが大きすぎます");
    const QString unreadable = tr("ファイルを読み込めません");
    // Nothing may escape an event handler: running out of memory on a large file ends the
    // command with a message, the log as it was.
    bool boxChanged = false;
    try {
        // The whole file is read before the log changes, so a failed read loses nothing.
        LogFileRead file = read();
        switch (file.status) {
        case ReadStatus::NoFile:
            m_dialogs.MsgBox(this, noFile, MsgBoxButtons::OkOnly);
            return;
        case ReadStatus::Unreadable:
            m_dialogs.MsgBox(this, unreadable, MsgBoxButtons::OkOnly);
            return;
        case ReadStatus::TooLarge:
            m_dialogs.MsgBox(this, tooLarge, MsgBoxButtons::OkOnly);
            return;
        case ReadStatus::Ok:
            break;
        }
        const std::optional<std::string> text = toLog(file);
        if (!text) {
            return;
        }
        boxChanged = true;
        replaceLog(*text);
        return;
    } catch (const std::bad_alloc&) {
        m_dialogs.MsgBox(this, tooLarge, MsgBoxButtons::OkOnly);
    } catch (...) {
        m_dialogs.MsgBox(this, unreadable, MsgBoxButtons::OkOnly);
    }
    if (boxChanged) {
        // The box may hold part of the file; the history log is still the old one.
        try {
            writeLog(m_log.strLogSave());
        } catch (...) {
        }
    }
}

void frmLogView::mnuSave_Click() {
    const std::optional<QString> path = m_dialogs.GetSaveFileName(this);
    if (!path) {
        return;
    }
    const QString cannotWrite = tr("ファイルに書き込めません");
    switch (Path_Kind(*path)) {
    case PathKind::RegularFile:
    case PathKind::Unknown:
        if (m_dialogs.MsgBox(this, tr("ファイルが存在します、上書きしますか"),
                             MsgBoxButtons::OkCancel, tr("確認")) != vbOK) {
            return;
        }
        break;
    case PathKind::NotAFile:
        // Replacing a directory, FIFO or device node with a regular file is never what a
        // save means.
        m_dialogs.MsgBox(this, cannotWrite, MsgBoxButtons::OkOnly);
        return;
    case PathKind::NoFile:
        break;
    }
    // The question may have stayed up for long, and what is there may have changed meanwhile.
    if (Path_Kind(*path) == PathKind::NotAFile) {
        m_dialogs.MsgBox(this, cannotWrite, MsgBoxButtons::OkOnly);
        return;
    }
    bool written = false;
    try {
        written = Write_Log_File(*path, Log_File_Text(m_log.strLogSave()));
    } catch (...) {
        // Out of memory for the file's copy of the log: nothing was written.
    }
    if (!written) {
        m_dialogs.MsgBox(this, cannotWrite, MsgBoxButtons::OkOnly);
    }
}

void frmLogView::mnuEnd_Click() {
    close();
}

void frmLogView::closeEvent(QCloseEvent* event) {
    event->accept();
    emit unloaded();
}
