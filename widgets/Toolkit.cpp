#include "Toolkit.h"

#include "Twips.h"

#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTranslator>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace zeltak {

QFont japaneseFont(double pointSize) {
    QFont font;
    // The first installed family wins; fontconfig still falls back per glyph after these.
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"),
                      QStringLiteral("IPAexGothic"), QStringLiteral("VL Gothic"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(pointSize);
    return font;
}

QFont fittedFont(QFont font, const QString& sample, int width) {
    for (int guard = 0; guard < 32; ++guard) {
        if (QFontMetrics(font).horizontalAdvance(sample) <= width || font.pointSizeF() <= 5.0) {
            break;
        }
        font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    return font;
}

int lineEditTextWidth(const QLineEdit* edit) {
    // As QLineEdit lays out its text: the style's contents rectangle less the text margins,
    // then a margin of its own on each side; text wider than that less one pixel and the cursor
    // is scrolled to keep the cursor in view, which cuts off the first characters.
    constexpr int EditHorizontalMargin = 2; // QLineEditPrivate::horizontalMargin
    // Adwaita gives a line edit its padding when it polishes it.
    edit->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    const int cursor = edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, edit);
    return contents.width() - 2 * EditHorizontalMargin - 1 - cursor;
}

Qt::WindowFlags frameFlags(FrameStyle style, bool stayOnTop) {
    Qt::WindowFlags flags = Qt::Tool;
    if (style == FrameStyle::None) {
        // Frameless, the strip sits on another window's title bar: a click on it must leave
        // that window active rather than take its focus.
        flags |= Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    } else {
        // A title and a close box; no minimise, maximise or context-help button.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    }
    if (stayOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

namespace {

// What a top-level's frame will be once the window manager has caught up with setFrameStyle().
// Qt learns the new frame only when the window manager reports it, some milliseconds later;
// until then its frameGeometry() still has the old frame, so the outer geometry is taken from
// the client area and the frame the window is meant to have (its flags already say which).
constexpr const char* DecorationProperty = "zeltakDecoration";

bool isFrameless(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

QMargins expectedMargins(const QWidget* window) {
    if (isFrameless(window)) {
        return {};
    }
    const QWindow* native = window->windowHandle();
    const QMargins current = native ? native->frameMargins() : QMargins();
    if (!current.isNull()) {
        return current;
    }
    // Still frameless on screen: the title bar it is getting back is the one it had before.
    return window->property(DecorationProperty).value<QMargins>();
}

QRect outerGeometry(const QWidget* window) {
    if (!window->isVisible()) {
        return window->frameGeometry();
    }
    return window->geometry().marginsAdded(expectedMargins(window));
}

void moveOuter(QWidget* window, int x, int y) {
    if (!window->isVisible()) {
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        if (frame == client) {
            // Never framed: Qt places the frame there once the window manager has framed it.
            window->move(x, y);
            return;
        }
        // Hidden after it was framed (a log window shown again): move() would place it by its
        // frame with NorthWest gravity, and Qt 6.4 then puts the client area where the frame
        // was meant to go, a title bar too high. The client area is placed instead, inside the
        // frame it had, which turns Qt to static gravity.
        window->setGeometry(
            QRect(QPoint(x + client.left() - frame.left(), y + client.top() - frame.top()),
                  window->size()));
        return;
    }
    const QMargins margins = expectedMargins(window);
    window->setGeometry(QRect(QPoint(x + margins.left(), y + margins.top()), window->size()));
}

} // namespace

void setFrameStyle(QWidget* window, FrameStyle style, bool stayOnTop) {
    const Qt::WindowFlags flags = frameFlags(style, stayOnTop);
    QWindow* native = window->windowHandle();
    if (native && native->isVisible() && !isFrameless(window)) {
        const QMargins decoration = native->frameMargins();
        if (!decoration.isNull()) {
            window->setProperty(DecorationProperty, QVariant::fromValue(decoration));
        }
    }
    if (!native || !window->isVisible()) {
        window->setWindowFlags(flags);
        return;
    }
    // QWidget::setWindowFlags() on a shown window destroys and re-maps the native window (it
    // vanishes, steals the focus on re-map, and Qt's geometry lags behind for a while). The
    // QWindow's own flags redecorate it in place; overrideWindowFlags() keeps the widget's copy
    // in step without touching the native window.
    //
    // Where the frame goes, the window manager decides by the window's gravity. A window placed
    // by its frame position (a top-level moved before it was shown) has NorthWest gravity, so
    // openbox keeps the frame's corner and the client area jumps by the title bar. Only a
    // client-area geometry request turns Qt to static gravity, which keeps the client area in
    // place, and QWindow skips an unchanged request: hence the step aside and back.
    const QRect client = native->geometry();
    native->setGeometry(client.translated(1, 0));
    native->setGeometry(client);
    window->overrideWindowFlags(flags);
    native->setFlags(flags);
}

void pinColours(QWidget* widget, QPalette::ColorRole background, const QColor& backgroundColour,
                QPalette::ColorRole text, const QColor& textColour) {
    QPalette palette = widget->palette();
    palette.setColor(background, backgroundColour);
    palette.setColor(QPalette::Active, text, textColour);
    palette.setColor(QPalette::Inactive, text, textColour);
    // Disabled text halfway to the background: dimmed, yet readable on it in every theme.
    const QColor dimmed = QColor::fromRgbF((textColour.redF() + backgroundColour.redF()) / 2,
                                           (textColour.greenF() + backgroundColour.greenF()) / 2,
                                           (textColour.blueF() + backgroundColour.blueF()) / 2);
    palette.setColor(QPalette::Disabled, text, dimmed);
    widget->setPalette(palette);
}

std::unique_ptr<QTranslator> qtTranslator(const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return nullptr;
    }
    return translator;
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

void setTwipsGeometry(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                        twipsToPixels(height));
}

int windowLeft(const QWidget* window) {
    return pixelsToTwips(outerGeometry(window).x());
}
int windowTop(const QWidget* window) {
    return pixelsToTwips(outerGeometry(window).y());
}
int windowWidth(const QWidget* window) {
    return pixelsToTwips(outerGeometry(window).width());
}
int windowHeight(const QWidget* window) {
    return pixelsToTwips(outerGeometry(window).height());
}

void setWindowPosition(QWidget* window, double leftTwips, double topTwips) {
    moveOuter(window, twipsToPixels(leftTwips), twipsToPixels(topTwips));
}

void setWindowLeft(QWidget* window, int twips) {
    moveOuter(window, twipsToPixels(twips), outerGeometry(window).y());
}

void setWindowTop(QWidget* window, int twips) {
    moveOuter(window, outerGeometry(window).x(), twipsToPixels(twips));
}

} // namespace zeltak
