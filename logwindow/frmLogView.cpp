#include "frmLogView.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPlainTextEdit>

// Minimal stand-in; the full window comes with the file commands.
frmLogView::frmLogView(zeltak::HistoryLog& log, zeltak::LogViewOwner& owner,
                       zeltak::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_log(log), m_owner(owner), m_dialogs(dialogs) {
    setWindowTitle(QStringLiteral("ZELTAK - LogView"));
    txtLog = new QPlainTextEdit(this);
    setCentralWidget(txtLog);
    mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuNew = mnuFile->addAction(QStringLiteral("New"));
    mnuOpen = mnuFile->addAction(QStringLiteral("Open"));
    mnuSave = mnuFile->addAction(QStringLiteral("Save"));
    mnuEnd = mnuFile->addAction(QStringLiteral("End"));
    connect(txtLog, &QPlainTextEdit::textChanged, this, &frmLogView::txtLog_Change);
}

frmLogView::~frmLogView() = default;

void frmLogView::writeLog(const std::string& text) {
    txtLog->setPlainText(QString::fromStdString(text));
}

void frmLogView::prependLog(const std::string&, const std::string& whole) { writeLog(whole); }

void frmLogView::txtLog_Change() {}
void frmLogView::mnuFile_Click() {}
void frmLogView::mnuNew_Click() {}
void frmLogView::mnuOpen_Click() {}
void frmLogView::mnuSave_Click() {}
void frmLogView::mnuEnd_Click() { close(); }

void frmLogView::closeEvent(QCloseEvent* event) {
    event->accept();
    emit unloaded();
}
