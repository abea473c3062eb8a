// A bare Qt Widgets window of the strip's shape and timers, for bench/run.sh to compare the
// program with: a 291 x 19 stay-on-top tool window with a label, a line edit and six buttons
// in the same Japanese font, Timer1 (200 ms, while running) and Timer2/Timer3 (1000 ms,
// always). Space on the focused start button starts Timer1, Ctrl+D makes the window
// frameless as docking does. It does no work of its own beyond what Qt does for such a window
// and the least a strip that follows the front window by looking must do: docked, Timer2 asks
// the X server for the active window once a second (one round trip) and moves nowhere. Timer1
// writes the elapsed seconds, Timer3 the date.

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef ZELTAK_FLOOR_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

namespace {

// The program's font list (widgets/Fonts.cpp), so both map the same font file.
QFont japaneseFont(double pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"),
                      QStringLiteral("IPAexGothic"), QStringLiteral("VL Gothic"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(pointSize);
    return font;
}

QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral(" MM/dd hh:mm"));
}

class Floor final : public QWidget {
public:
    Floor() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
        setWindowTitle(QStringLiteral("Floor - 00:00:00"));
        setFixedSize(291, 19);
        move(128, 86);
        m_reportPaint = qEnvironmentVariableIsSet("ZELTAK_BENCH_FIRST_PAINT");

        m_label = new QLabel(stamp(), this);
        m_label->setGeometry(4, 4, 67, 13);
        m_label->setFont(japaneseFont(9));
        m_time = new QLineEdit(QStringLiteral("00:00:00"), this);
        m_time->setGeometry(74, 0, 69, 19);
        m_time->setAlignment(Qt::AlignCenter);
        m_time->setFont(japaneseFont(9.75));
        const struct {
            const char* text;
            int left;
            int width;
        } buttons[] = {{"L", 146, 17}, {"C", 164, 17},  {"●", 182, 29},
                       {"■", 212, 29}, {"II", 242, 29}, {"X", 272, 17}};
        for (const auto& b : buttons) {
            auto* button = new QPushButton(QString::fromUtf8(b.text), this);
            button->setGeometry(b.left, 0, b.width, 17);
            button->setFont(japaneseFont(9));
            if (b.left == 182) {
                m_start = button;
            }
        }
        m_time->setFocusPolicy(Qt::ClickFocus);

        m_timer1.setTimerType(Qt::PreciseTimer);
        m_timer1.setInterval(200);
        m_timer2.setTimerType(Qt::PreciseTimer);
        m_timer2.setInterval(1000);
        m_timer3.setTimerType(Qt::PreciseTimer);
        m_timer3.setInterval(1000);
        connect(&m_timer1, &QTimer::timeout, this, &Floor::tick);
        connect(&m_timer2, &QTimer::timeout, this, &Floor::look);
        connect(&m_timer3, &QTimer::timeout, this, [this] {
            const QString now = stamp();
            if (m_label->text() != now) {
                m_label->setText(now);
            }
        });

        auto* dock = new QAction(this);
        dock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
        addAction(dock);
        connect(dock, &QAction::triggered, this, [this] {
            m_docked = true;
            windowHandle()->setFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint |
                                     Qt::WindowDoesNotAcceptFocus);
        });
    }

    void start() {
        show();
        m_start->setFocus();
        connect(m_start, &QPushButton::clicked, this, [this] {
            m_elapsed.start();
            m_timer1.start();
        });
        m_timer2.start();
        m_timer3.start();
    }

protected:
    bool event(QEvent* event) override {
        if (m_reportPaint && event->type() == QEvent::Paint) {
            m_reportPaint = false;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "first-paint %lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        }
        return QWidget::event(event);
    }

private:
    void look() {
#ifdef ZELTAK_FLOOR_XCB
        if (!m_docked) {
            return;
        }
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (!m_activeAtom) {
            static constexpr char name[] = "_NET_ACTIVE_WINDOW";
            xcb_intern_atom_reply_t* atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
            m_activeAtom = atom ? atom->atom : 0;
            std::free(atom);
        }
        std::free(xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, m_activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
#endif
    }

    void tick() {
        const qint64 s = m_elapsed.elapsed() / 1000;
        const QString text = QStringLiteral("%1:%2:%3")
                                 .arg(s / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(s % 60, 2, 10, QLatin1Char('0'));
        if (m_time->text() != text) {
            m_time->setText(text);
        }
        setWindowTitle(QStringLiteral("Floor - ") + text);
    }

    QLabel* m_label = nullptr;
    QLineEdit* m_time = nullptr;
    QPushButton* m_start = nullptr;
    QTimer m_timer1;
    QTimer m_timer2;
    QTimer m_timer3;
    QElapsedTimer m_elapsed;
    bool m_reportPaint = false;
    bool m_docked = false;
    unsigned m_activeAtom = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Floor floor;
    floor.start();
    return QApplication::exec();
}
