/*
 * Renders the strip under several styles and palettes and measures in the pixels how well its text
 * stands out. Style and palette belong to the whole application, so SetUp installs them before the
 * strip is built, and TearDown drops the strip before putting Fusion back. The tests grab the
 * window as an image and pass a control's rectangle to textContrast, which compares colours by
 * their luminance.
 */
#include "CaseName.h"
#include "StripFixture.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using zeltak::test::StripFixture;

namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(QRgb rgb) {
    // Undoes the sRGB encoding of a 0 to 255 channel, giving linear light from 0 to 1, since the
    // weights below apply to linear values only.
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

// The order of the colours does not matter. White on black gives (1 + 0.05) / (0 + 0.05) = 21, and
// two equal colours give 1.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well the text inside a control stands out: its background is the commonest colour
// inside the control's frame, its text the pixel that differs most from that.
double textContrast(const QImage& image, const QRect& control) {
    // The rectangle must be in the image's pixel coordinates. Three pixels go from each side, so
    // 40 by 20 becomes 34 by 14; QRect's bottom() and right() are still inside it, hence the <= in
    // the loops.
    const QRect inner = control.adjusted(3, 3, -3, -3);
    std::map<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            // Forcing alpha to opaque makes pixels that differ only in alpha count as one colour.
            ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        // On a tie the first colour in the map's order, the lowest value, stays the background.
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    // 1.0 is the lowest possible ratio, so a control painted in a single colour returns 1.0 and
    // misses both limits used below.
    double best = 1.0;
    for (const auto& [colour, count] : counts) {
        best = std::max(best, contrast(colour, background));
    }
    return best;
}

QPalette darkFusionPalette() {
    QPalette p;
    const QColor window(53, 53, 53);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(42, 42, 42));
    p.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group sets the colour for every group, so the disabled greys must come
    // after the general ones or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return p;
}

// The colours GTK's Adwaita-dark gives entries and buttons.
QPalette adwaitaDarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
    p.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xec));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xec));
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Only the button text gets its own disabled colour; disabled Text keeps the general one set
    // above.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x91, 0x91, 0x90));
    return p;
}

struct Theme {
    const char* name;
    // A function rather than a ready palette, so that it runs in SetUp, when the application
    // exists and the theme's style is already installed.
    QPalette (*palette)();
    const char* style = "Fusion";
};

// GoogleTest calls this to show a parameter by its name.
void PrintTo(const Theme& theme, std::ostream* os) {
    *os << theme.name;
}

class ContrastTest : public StripFixture, public ::testing::WithParamInterface<Theme> {
protected:
    // Holds the strip back until SetUp calls loadStrip(), when the theme is in place.
    ContrastTest() : StripFixture(Load::Later) {}

    void SetUp() override {
        QStyle* style = QStyleFactory::create(QString::fromUtf8(GetParam().style));
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_NE(style, nullptr) << "no style " << GetParam().style
                                  << ": is its plugin installed (adwaita-qt6 on Linux)?";
        QApplication::setStyle(style);
        // Comes after setStyle because some palette functions ask the current style for its
        // standard palette.
        QApplication::setPalette(GetParam().palette());
        loadStrip();
    }
    void TearDown() override {
        // The strip goes first, so it is not restyled when the style changes.
        window.reset();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};

TEST_P(ContrastTest, DigitsAndStartReadClearly) {
    const QImage shot = window->grab().toImage();
    // 4.5 is the WCAG AA minimum for text of normal size.
    EXPECT_GE(textContrast(shot, window->txtTime->geometry()), 4.5);
    EXPECT_GE(textContrast(shot, window->btnStart->geometry()), 4.5);
    // The pink is the design in every theme.
    const QRect start = window->btnStart->geometry();
    EXPECT_EQ(window->btnStart->palette().color(QPalette::Button), QColor(255, 128, 128));
    // Samples the painted result near the corner, as a style may ignore the palette colour checked
    // above. The pink has red 255 and the limit leaves room for shading, while AdwaitaDark's plain
    // button colour has only 58.
    EXPECT_GT(qRed(shot.pixel(start.left() + 4, start.top() + 4)), 200);
}

TEST_P(ContrastTest, DisabledStartStaysReadable) {
    window->btnStart_Click(); // Start is disabled while the watch runs.
    ASSERT_FALSE(window->btnStart->isEnabled());
    const QImage shot = window->grab().toImage();
    // The limit is lower than for the enabled button, as WCAG sets no minimum for inactive
    // controls.
    EXPECT_GE(textContrast(shot, window->btnStart->geometry()), 3.0);
}

// Entries that name no style use Fusion, the default in Theme.
Theme themes[] = {
    {"Light",
     [] {
         return QApplication::style()->standardPalette();
     }},
    {"DarkFusion", darkFusionPalette},
    {"AdwaitaDark", adwaitaDarkPalette},
    // The system's own style (the build names it: adwaita-qt's dark one on Linux) paints
    // buttons in its colours, not the palette's.
    {ZELTAK_OWN_COLOURS_STYLE_CASE, [] { return QApplication::style()->standardPalette(); },
     ZELTAK_OWN_COLOURS_STYLE},
};
INSTANTIATE_TEST_SUITE_P(Themes, ContrastTest, ::testing::ValuesIn(themes), zeltak::test::caseName);

} // namespace
