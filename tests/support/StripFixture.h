#pragma once

#include "FakeClock.h"
#include "FakeWindowSystem.h"
#include "ScriptedDialogs.h"
#include "frmZELTAK.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zeltak::test {

// The strip on fakes: a clock that moves only when the test says so, a made-up window system
// and scripted dialogs, loaded as the program loads it. A table of cases adds
// ::testing::WithParamInterface<Row> beside it.
class StripFixture : public ::testing::Test {
public:
    // Later: the test first sets up what the strip reads as it loads (a style, a palette, the
    // translators), then calls loadStrip() itself.
    enum class Load { AtOnce, Later };

protected:
    explicit StripFixture(Load load = Load::AtOnce) {
        if (load == Load::AtOnce) {
            loadStrip();
        }
    }

    void loadStrip() {
        window = std::make_unique<frmZELTAK>(clock, windowSystem, dialogs, [this] { ++ends; });
        window->Form_Load();
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    FakeClock clock;
    FakeWindowSystem windowSystem;
    ScriptedDialogs dialogs;
    // How often the strip asked the program to end.
    int ends = 0;
    // Declared last: gone before the fakes it uses.
    std::unique_ptr<frmZELTAK> window;
};

} // namespace zeltak::test
