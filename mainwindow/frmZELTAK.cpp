#include "frmZELTAK.h"

#include "ColouredButton.h"
#include "DblClickLabel.h"
#include "Fonts.h"
#include "LogKeeper.h"
#include "PinnedColours.h"
#include "StayRestored.h"
#include "TimeFormat.h"
#include "Twips.h"
#include "TwipsGeometry.h"
#include "WindowFrame.h"
#include "frmLogView.h"
#include "mdlAPI.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace zeltak;

namespace {

// Client area and designed position, in twips.
constexpr int ClientWidth = 4365;
constexpr int ClientHeight = 285;
constexpr int DesignLeft = 1920;
constexpr int DesignTop = 1290;

// The strip docks with its right edge this far left of the front window's right edge, and its
// top this far below that window's top edge (twips).
constexpr int DockRightInset = 950;
constexpr int DockTopInset = 60;
constexpr int TitleChars = 250;
constexpr int CompareChars = 5;

QPushButton* placeButton(QPushButton* button, const QString& tooltip, int left, int width) {
    button->setToolTip(tooltip);
    button->setFont(japaneseFont(9));
    setTwipsGeometry(button, left, 0, width, 255);
    return button;
}

QPushButton* makeButton(QWidget* parent, const char* caption, const QString& tooltip, int left,
                        int width) {
    return placeButton(new QPushButton(QString::fromUtf8(caption), parent), tooltip, left, width);
}

// The first n characters of a title, padded with NULs as a fixed-size buffer would be.
std::u32string firstCharacters(const QString& text, int n) {
    std::u32string chars;
    for (char32_t c : text.toUcs4()) {
        if (static_cast<int>(chars.size()) == n) {
            break;
        }
        chars.push_back(c);
    }
    chars.resize(n, U'\0');
    return chars;
}

// The strip is a top-level window with a title bar of its own in move mode: to assistive
// technology a frame, as the log window is, not the anonymous filler Qt makes of a plain widget.
QAccessibleInterface* accessibleStrip(const QString& className, QObject* object) {
    if (className == QLatin1StringView(frmZELTAK::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

} // namespace

frmZELTAK::frmZELTAK(Clock& clock, WindowSystem& windowSystem, Dialogs& dialogs,
                     std::function<void()> endProgram, QWidget* parent)
    : QWidget(parent, frameFlags(FrameStyle::FixedDialog, true)), m_clock(clock),
      m_windowSystem(windowSystem), m_dialogs(dialogs), m_endProgram(std::move(endProgram)),
      m_log(this), m_stopwatch(*this, m_clock, m_log) {
    static const bool accessibleAsFrame = [] {
        QAccessible::installFactory(accessibleStrip);
        return true;
    }();
    Q_UNUSED(accessibleAsFrame);
    setWindowTitle(QStringLiteral("ZELTAK"));
    setFixedSize(twipsToPixels(ClientWidth), twipsToPixels(ClientHeight));
    move(twipsToPixels(DesignLeft), twipsToPixels(DesignTop));
    stayRestored(this);

    Label1 = new DblClickLabel(QStringLiteral("99/99 99:99"), this);
    setTwipsGeometry(Label1, 60, 60, 1005, 195);
    Label1->setFont(fittedFont(japaneseFont(9), QStringLiteral(" 99/99 99:99"), Label1->width()));
    Label1->setAccessibleDescription(tr("ダブルクリックでドックモードと移動モードを切り替えます"));

    txtTime = new QLineEdit(QStringLiteral("00:00:00"), this);
    txtTime->setAlignment(Qt::AlignCenter);
    // Black digits are the design; on a dark theme's base they would vanish, so the box keeps
    // its light base too.
    pinColours(txtTime, QPalette::Base, Qt::white, QPalette::Text, Qt::black);
    txtTime->setTextMargins(0, 0, 0, 0);
    setTwipsGeometry(txtTime, 1110, 0, 1035, 285);
    txtTime->installEventFilter(this);
    fitTimeFont();
    txtTime->setAccessibleName(tr("経過時間"));
    txtTime->setAccessibleDescription(tr("ストップウォッチの経過時間"));

    btnLog = makeButton(this, "L", tr("履歴表示"), 2190, 255);
    btnLog->setAccessibleName(tr("履歴表示"));
    btnLog->setAccessibleDescription(tr("履歴ウィンドウを表示します"));
    BtnLogCls = makeButton(this, "C", tr("履歴クリア"), 2460, 255);
    BtnLogCls->setAccessibleName(tr("履歴クリア"));
    BtnLogCls->setAccessibleDescription(tr("履歴を消去します"));
    // The designed pink, with dark text that stays readable on it whatever the theme says.
    btnStart = placeButton(new ColouredButton(QString::fromUtf8(Stopwatch::StartCaption),
                                              QColor(255, 128, 128), Qt::black, this),
                           tr("START"), 2730, 435);
    btnStart->setAccessibleName(tr("スタート"));
    btnStart->setAccessibleDescription(tr("計測を開始します"));
    btnStop = makeButton(this, Stopwatch::StopCaption, tr("STOP"), 3180, 435);
    btnStop->setAccessibleName(tr("ストップ"));
    btnStop->setAccessibleDescription(tr("計測を止めます"));
    btnReset = makeButton(this, Stopwatch::LapCaption, tr("RESET"), 3630, 435);
    describeReset();
    btnEnd = makeButton(this, "X", tr("終了"), 4080, 255);
    btnEnd->setAccessibleName(tr("終了"));
    btnEnd->setAccessibleDescription(tr("ZELTAK を終了します"));

    // Left to right, as the user sees them; the date label takes no focus. Only a click or Tab
    // focuses the time box: a focused box blinks its cursor, waking an idle strip twice a
    // second, so the strip starts with the focus on Start.
    txtTime->setFocusPolicy(Qt::StrongFocus);
    QWidget::setTabOrder(txtTime, btnLog);
    QWidget::setTabOrder(btnLog, BtnLogCls);
    QWidget::setTabOrder(BtnLogCls, btnStart);
    QWidget::setTabOrder(btnStart, btnStop);
    QWidget::setTabOrder(btnStop, btnReset);
    QWidget::setTabOrder(btnReset, btnEnd);

    // Qt shows tooltips only over the active window, and a docked strip never is one.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // The mode switch from the keyboard, and from the date label's context menu.
    mnuDock = new QAction(tr("ドックモード"), this);
    mnuDock->setCheckable(true);
    mnuDock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuDock->setShortcutContext(Qt::WindowShortcut);
    addAction(mnuDock);
    Label1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A screen reader cannot double-click: the switch is the date label's action, with Ctrl+D
    // as its key binding.
    Label1->setAccessibleToggle(mnuDock, tr("ドックモードの切り替え"),
                                tr("移動モードとドックモードを切り替えます"));

    // Timer1 drives the running display: a coarse timer could slip a whole second. Timer2 and
    // Timer3 are precise too and start together, so an idle strip wakes once a second for both
    // instead of twice at drifting phases.
    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer2 = new QTimer(this);
    Timer2->setTimerType(Qt::PreciseTimer);
    Timer2->setInterval(1000);
    Timer3 = new QTimer(this);
    Timer3->setTimerType(Qt::PreciseTimer);
    Timer3->setInterval(1000);

    connect(btnStart, &QPushButton::clicked, this, &frmZELTAK::btnStart_Click);
    connect(btnStop, &QPushButton::clicked, this, &frmZELTAK::btnStop_Click);
    connect(btnReset, &QPushButton::clicked, this, &frmZELTAK::btnReset_Click);
    connect(btnLog, &QPushButton::clicked, this, &frmZELTAK::btnLog_Click);
    connect(BtnLogCls, &QPushButton::clicked, this, &frmZELTAK::BtnLogCls_Click);
    connect(btnEnd, &QPushButton::clicked, this, &frmZELTAK::btnEnd_Click);
    connect(Label1, &DblClickLabel::doubleClicked, this, &frmZELTAK::Label1_DblClick);
    connect(Label1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { modeMenu()->popup(Label1->mapToGlobal(pos)); });
    connect(mnuDock, &QAction::triggered, this, &frmZELTAK::Change_Move);
    connect(Timer1, &QTimer::timeout, this, &frmZELTAK::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &frmZELTAK::Timer2_Timer);
    connect(Timer3, &QTimer::timeout, this, &frmZELTAK::Timer3_Timer);
}

frmZELTAK::~frmZELTAK() {
    m_log.setChangeHandler(nullptr);
    m_keeper.reset();
    m_log.setView(nullptr);
    m_logView.reset();
}

WindowHandle frmZELTAK::hWnd() {
    // Read afresh each time: the toolkit may recreate the native window.
    return static_cast<WindowHandle>(winId());
}

void frmZELTAK::Form_Load() {
    m_stopwatch.Initialise();
    showStamp();
    m_blnTopMost = true;
    // The window exists natively (winId) before its first map, so its states can be written
    // where every EWMH window manager reads them; requests alone may reach one too early.
    // On every workspace too: a stopwatch that runs across the user's workspaces, and one that
    // docks to the window in front wherever that is.
    m_windowSystem.setStatesBeforeMap(hWnd(), m_blnTopMost, true);
    show();
    afterShow();
    mdlAPI::Set_TopMost(m_windowSystem, hWnd(), m_blnTopMost);
    m_stopwatch.Clear_Total();
    writeLog({});
    m_blnActivated = false;
    m_blnMove = true;
    m_log.Mirror_Back(std::string());

    // Start has the focus, so Space starts the watch; a focused time display would also blink
    // its cursor, waking an idle program twice a second.
    focusStart();
    Timer2->start();
    Timer3->start();
}

void frmZELTAK::afterShow() {
    // Qt marks a tool window keep-above but not skip-taskbar; the task bar would list it.
    m_windowSystem.setSkipTaskbar(hWnd());
    // As skip-taskbar: written before the first map, then asked for by request on the mapped
    // window (from a frame switch on), for a window manager that takes it from requests only.
    m_windowSystem.setOnAllDesktops(hWnd());
}

void frmZELTAK::fitTimeFont() {
    // adwaita-qt gives every line edit 8 pixels of text margin on each side when it polishes
    // it, which leaves the 69-pixel box too little for the digits: the text is then scrolled to
    // the cursor at its end and the first digit cut off. The box keeps no margins in any style,
    // and the font fits what the style's frame leaves.
    txtTime->ensurePolished();
    if (!txtTime->textMargins().isNull()) {
        txtTime->setTextMargins(0, 0, 0, 0);
    }
    const QFont font =
        fittedFont(japaneseFont(9.75), QStringLiteral("00:00:00"), lineEditTextWidth(txtTime));
    if (font != txtTime->font()) {
        txtTime->setFont(font);
    }
}

bool frmZELTAK::eventFilter(QObject* watched, QEvent* event) {
    // Another style, once it has polished the box (the first one's polish is fitTimeFont's).
    if (watched == txtTime && event->type() == QEvent::StyleChange) {
        fitTimeFont();
    }
    return QWidget::eventFilter(watched, event);
}

void frmZELTAK::Form_Activate() {
    if (!m_blnActivated) {
        m_blnActivated = true;
        mdlAPI::Set_TopMost(m_windowSystem, hWnd(), m_blnTopMost);
    }
}

bool frmZELTAK::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        Form_Activate();
    }
    return QWidget::event(event);
}

void frmZELTAK::keyPressEvent(QKeyEvent* event) {
    // Outside a dialog a push button answers Space only; Enter presses the focused one too.
    // Held down, it presses once, as Space does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (enter && button && button->isEnabled()) {
        if (!event->isAutoRepeat()) {
            button->click();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

QMenu* frmZELTAK::modeMenu() {
    // Made at its first use: a menu built at load costs start-up time and memory for something
    // most runs never open.
    if (!m_modeMenu) {
        m_modeMenu = new QMenu(this);
        m_modeMenu->addAction(mnuDock);
    }
    return m_modeMenu;
}

void frmZELTAK::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key: the date label takes no focus, so its menu opens from wherever the focus is.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        modeMenu()->popup(Label1->mapToGlobal(Label1->rect().bottomLeft()));
        return;
    }
    QWidget::contextMenuEvent(event);
}

void frmZELTAK::closeEvent(QCloseEvent* event) {
    // Any attempt to close the strip ends the program, without a question.
    event->accept();
    End();
}

void frmZELTAK::End() {
    if (m_ending) {
        return;
    }
    m_ending = true;
    if (m_keeper) {
        m_keeper->keepNow();
    }
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    if (m_logView) {
        m_logView->hide();
    }
    hide();
    if (m_endProgram) {
        m_endProgram();
    }
}

void frmZELTAK::keepLog(const QString& folder) {
    m_keeper = std::make_unique<LogKeeper>(m_log, m_clock, folder);
    m_log.setChangeHandler([keeper = m_keeper.get()] { keeper->logChanged(); });
}

LogFileRead frmZELTAK::previousLog() const {
    return m_keeper ? m_keeper->previousLog() : LogFileRead{};
}

frmLogView& frmZELTAK::logView() {
    if (!m_logView) {
        // Building the window costs its menu bar, whose style icons pull in the image plugins:
        // left to the first show, so that start-up pays nothing for a window it does not show.
        m_logView = std::make_unique<frmLogView>(m_log, *this, m_dialogs);
        connect(m_logView.get(), &frmLogView::unloaded, this, &frmZELTAK::logViewUnloaded);
        m_logView->writeLog(m_log.strLogSave());
    }
    m_logLoaded = true;
    return *m_logView;
}

void frmZELTAK::logViewUnloaded() {
    // Its text is discarded and a later load starts from strLogSave: the same bytes the box
    // still holds. So the widgets stay, hidden, and keep following the log, and the next "L"
    // has nothing to fill; only what a fresh window would not have goes, its undo history.
    m_logLoaded = false;
    m_logView->forgetHistory();
}

void frmZELTAK::writeLog(std::string_view text) {
    m_logLoaded = true;
    if (m_logView) {
        m_logView->writeLog(text);
    }
}

void frmZELTAK::prependLog(std::string_view line, std::string_view whole) {
    m_logLoaded = true;
    if (m_logView) {
        m_logView->prependLog(line, whole);
    }
}

// --- controls ---

void frmZELTAK::btnStart_Click() {
    m_stopwatch.Start();
}
void frmZELTAK::btnStop_Click() {
    m_stopwatch.Stop();
}
void frmZELTAK::btnReset_Click() {
    m_stopwatch.Lap_Or_Reset();
}
void frmZELTAK::BtnLogCls_Click() {
    m_log.Clear();
}
void frmZELTAK::btnEnd_Click() {
    End();
}
void frmZELTAK::Label1_DblClick() {
    Change_Move();
}
void frmZELTAK::Timer1_Timer() {
    m_stopwatch.Tick();
}

void frmZELTAK::Timer3_Timer() {
    showStamp();
}

void frmZELTAK::showStamp() {
    const QString stamp = QString::fromStdString(Format_Stamp(m_clock));
    if (Label1->text() == stamp) {
        return; // a new text once a minute: no needless repaint or screen reader event
    }
    Label1->setText(stamp);
    Label1->setAccessibleName(tr("日付と時刻 %1").arg(stamp.trimmed()));
}

void frmZELTAK::btnLog_Click() {
    logView().showBelow(*this);
}

void frmZELTAK::logViewAboutToMap(QWidget& view) {
    // An ordinary window of the workspace it opens on.
    m_windowSystem.setStatesBeforeMap(static_cast<WindowHandle>(view.winId()), false, false);
}

void frmZELTAK::logViewShown(QWidget& view) {
    // Qt marks a tool window as a utility window, which task bars may still list.
    m_windowSystem.setSkipTaskbar(static_cast<WindowHandle>(view.winId()));
}

void frmZELTAK::Timer2_Timer() {
    if (m_blnMove) {
        return;
    }
    // The front window, its title and its rectangle in one go: one round trip to the server.
    const ForegroundWindow front = m_windowSystem.queryForeground(TitleChars);
    if (front.handle == 0) {
        return;
    }
    if (!front.title) {
        return; // gone meanwhile
    }
    // Our own windows (the strip, the log window, every dialog and message box) are never
    // docked to, whatever their titles; nor is another window whose title starts like our
    // caption.
    if (front.ours) {
        return;
    }
    if (firstCharacters(QString::fromStdString(*front.title), CompareChars) ==
        firstCharacters(windowTitle(), CompareChars)) {
        return;
    }
    const std::optional<ScreenRect> rect = front.rect;
    if (!rect) {
        return;
    }
    const long long right = static_cast<long long>(rect->right) * TwipsPerPixel - DockRightInset;
    const double left = static_cast<double>(right) - windowWidth(this);
    const long long top = static_cast<long long>(rect->top) * TwipsPerPixel + DockTopInset;
    setWindowPosition(this, left, static_cast<double>(top));
    mdlAPI::Set_TopMost(m_windowSystem, hWnd(), m_blnTopMost);
}

void frmZELTAK::Change_Move() {
    // The frame changes in place: the window stays mapped, keeps its client area where it was
    // and its native window, so hWnd() stays valid and the front window keeps the focus.
    m_blnMove = !m_blnMove;
    setFrameStyle(this, m_blnMove ? FrameStyle::FixedSingle : FrameStyle::None, m_blnTopMost);
    update();
    setWindowTitle(windowTitle());
    mnuDock->setChecked(!m_blnMove);
    // Top counts the title bar coming back above the client area: docked near the top of the
    // screen, that title bar would be out of reach.
    if (m_blnMove && windowTop(this) < 0) {
        setWindowTop(this, 0);
    }
    // openbox keeps skip-taskbar across the switch; a window manager that re-reads the state
    // on a new frame may not.
    afterShow();
    if (!m_blnMove) {
        emit dockModeEntered();
    }
}

// --- StopwatchView ---

std::string frmZELTAK::displayText() const {
    return txtTime->text().toStdString();
}
void frmZELTAK::setDisplayText(const std::string& text) {
    // Ticks come five times a second but the text changes once: repaint only on a change.
    const QString display = QString::fromStdString(text);
    if (txtTime->text() != display) {
        txtTime->setText(display);
    }
}
std::string frmZELTAK::caption() const {
    return windowTitle().toStdString();
}
void frmZELTAK::setCaption(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}
void frmZELTAK::setStartEnabled(bool enabled) {
    btnStart->setEnabled(enabled);
}
void frmZELTAK::setStopEnabled(bool enabled) {
    btnStop->setEnabled(enabled);
}
void frmZELTAK::setResetEnabled(bool enabled) {
    btnReset->setEnabled(enabled);
}
std::string frmZELTAK::resetCaption() const {
    return btnReset->text().toStdString();
}
void frmZELTAK::setResetCaption(const std::string& text) {
    btnReset->setText(QString::fromStdString(text));
    describeReset();
}

void frmZELTAK::describeReset() {
    // A screen reader says what the button does now, as its caption shows.
    if (btnReset->text() == QString::fromUtf8(Stopwatch::ResetCaption)) {
        btnReset->setAccessibleName(tr("リセット"));
        btnReset->setAccessibleDescription(tr("経過時間を 00:00:00 に戻します"));
    } else {
        btnReset->setAccessibleName(tr("ラップ"));
        btnReset->setAccessibleDescription(tr("ラップタイムを記録します"));
    }
}
void frmZELTAK::focusStart() {
    btnStart->setFocus(Qt::OtherFocusReason);
}

void frmZELTAK::setTimer1Interval(int milliseconds) {
    m_timer1Interval = milliseconds;
    if (milliseconds <= 0) {
        Timer1->stop(); // an interval of 0 stops the timer
        return;
    }
    Timer1->setInterval(milliseconds);
}

void frmZELTAK::setTimer1Enabled(bool enabled) {
    if (enabled && m_timer1Interval > 0) {
        Timer1->start();
        if (Timer2->isActive()) {
            // Timer2 and Timer3 start again in Timer1's phase, so every fifth tick shares their
            // wake-up: a running strip wakes five times a second instead of six. Their work is
            // done once right after this click, so neither the date nor the dock waits longer
            // than a second for it; the start entry still quotes the date as it was shown.
            Timer2->start();
            Timer3->start();
            QMetaObject::invokeMethod(this, &frmZELTAK::Timer2_Timer, Qt::QueuedConnection);
            QMetaObject::invokeMethod(this, &frmZELTAK::Timer3_Timer, Qt::QueuedConnection);
        }
    } else {
        Timer1->stop();
    }
}

std::string frmZELTAK::shownStamp() const {
    return Label1->text().toStdString();
}
