#include "Toolkit.h"

#include "Twips.h"

#include <QFontMetrics>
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

Qt::WindowFlags frameFlags(FrameStyle style, bool stayOnTop) {
    Qt::WindowFlags flags = Qt::Tool;
    if (style == FrameStyle::None) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // A title and a close box; no minimise, maximise or context-help button.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    }
    if (stayOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

void setFrameStyle(QWidget* window, FrameStyle style, bool stayOnTop) {
    const Qt::WindowFlags flags = frameFlags(style, stayOnTop);
    QWindow* native = window->windowHandle();
    if (!native || !window->isVisible()) {
        window->setWindowFlags(flags);
        return;
    }
    // QWidget::setWindowFlags() on a shown window destroys and re-maps the native window (it
    // vanishes, steals the focus on re-map, and Qt's geometry lags behind for a while). The
    // QWindow's own flags redecorate it in place; overrideWindowFlags() keeps the widget's copy
    // in step without touching the native window.
    const QRect client = window->geometry();
    window->overrideWindowFlags(flags);
    native->setFlags(flags);
    window->setGeometry(client);
}

int windowLeft(const QWidget* window) {
    return pixelsToTwips(window->frameGeometry().x());
}
int windowTop(const QWidget* window) {
    return pixelsToTwips(window->frameGeometry().y());
}
int windowWidth(const QWidget* window) {
    return pixelsToTwips(window->frameGeometry().width());
}
int windowHeight(const QWidget* window) {
    return pixelsToTwips(window->frameGeometry().height());
}

void setWindowPosition(QWidget* window, double leftTwips, double topTwips) {
    window->move(twipsToPixels(leftTwips), twipsToPixels(topTwips));
}

void setWindowLeft(QWidget* window, int twips) {
    window->move(twipsToPixels(twips), window->frameGeometry().y());
}

void setWindowTop(QWidget* window, int twips) {
    window->move(window->frameGeometry().x(), twipsToPixels(twips));
}

} // namespace zeltak
