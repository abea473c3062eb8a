#include "Fonts.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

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

} // namespace zeltak
