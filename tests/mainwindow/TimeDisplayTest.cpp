// The time display's digits, whole, in every style Debian installs for Qt 6 and at device pixel
// ratios from 1 to 2: the ink of the first and last digits is measured against their
// neighbours'. The strip keeps its 291 x 19 pixels.

#include "CaseName.h"
#include "StripFixture.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using zeltak::test::StripFixture;

namespace {

struct Look {
    std::string style;
    double scale;
    std::string name;
};

void PrintTo(const Look& look, std::ostream* os) {
    *os << look.style << " at " << look.scale;
}

// The control as the screen shows it at a device pixel ratio.
QImage rendered(QWidget* widget, double scale) {
    QImage image(widget->size() * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

// The dark ink of each glyph in the box, left to right: columns with ink, grouped where no
// column between them has any. Only the middle of the box is looked at, clear of its frame.
std::vector<int> inkPerGlyph(const QImage& image) {
    const int margin = std::max(2, image.height() / 6);
    std::vector<int> glyphs;
    bool inGlyph = false;
    for (int x = margin; x < image.width() - margin; ++x) {
        int ink = 0;
        for (int y = margin; y < image.height() - margin; ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++ink;
            }
        }
        if (ink > 0 && !inGlyph) {
            glyphs.push_back(0);
        }
        inGlyph = ink > 0;
        if (inGlyph) {
            glyphs.back() += ink;
        }
    }
    return glyphs;
}

class TimeDisplayTest : public StripFixture, public ::testing::WithParamInterface<Look> {
protected:
    TimeDisplayTest() : StripFixture(Load::Later) {}

    void SetUp() override {
        QStyle* style = QStyleFactory::create(QString::fromStdString(GetParam().style));
        ASSERT_NE(style, nullptr) << "no style " << GetParam().style
                                  << ": is its plugin installed (adwaita-qt6 on Linux)?";
        QApplication::setStyle(style);
        loadStrip();
    }
    void TearDown() override {
        window.reset();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
};

void expectWholeDigits(QLineEdit* box, double scale) {
    // The widest time the box shows in normal use, and the one it starts with.
    for (const char* time : {"00:00:00", "88:88:88"}) {
        box->setText(QString::fromLatin1(time));
        box->setCursorPosition(8); // where typing and setText leave it
        const std::vector<int> glyphs = inkPerGlyph(rendered(box, scale));
        ASSERT_EQ(glyphs.size(), 8u) << time << ": 6 digits and 2 colons";
        // The same digit on both sides of each pair: their ink differs only by the pixel grid.
        EXPECT_GE(glyphs[0], glyphs[1] * 9 / 10) << time << ": the first digit is cut";
        EXPECT_GE(glyphs[7], glyphs[6] * 9 / 10) << time << ": the last digit is cut";
    }
}

TEST_P(TimeDisplayTest, EveryDigitIsWhole) {
    EXPECT_EQ(window->size(), QSize(291, 19));
    expectWholeDigits(window->txtTime, GetParam().scale);
}

// A style chosen while the strip is open (a desktop's theme switch) polishes the box anew.
TEST_P(TimeDisplayTest, EveryDigitIsWholeAfterTheStyleChanges) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setStyle(QStyleFactory::create(QString::fromStdString(GetParam().style)));
    expectWholeDigits(window->txtTime, GetParam().scale);
}

// Qt's Fusion, and the styles of the system the build is for, which paint their own way
// (the build names them: adwaita-qt's on Linux, Windows' own there).
std::vector<Look> looks() {
    std::vector<Look> all;
    const QStringList styles =
        QStringLiteral("Fusion," ZELTAK_SYSTEM_STYLES).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& style : styles) {
        for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
            all.push_back(
                {style.toStdString(), scale,
                 style.toStdString() + "At" + std::to_string(static_cast<int>(scale * 100))});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Styles, TimeDisplayTest, ::testing::ValuesIn(looks()),
                         zeltak::test::caseName);

} // namespace
