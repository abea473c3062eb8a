// Dock mode where Qt scales its windows: the window manager reports device pixels, the strip is
// placed in Qt's logical pixels. Each case runs on an X server of its own, set up the way a
// user gets the scale: an environment variable, the Xft.dpi resource, or monitors of their own
// factor.

#include "CaseName.h"
#include "PrivateXServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace std::chrono_literals;
using zeltak::test::ChildProcess;
using zeltak::test::Environment;
using zeltak::test::PixelRect;
using zeltak::test::pollUntil;
using zeltak::test::PrivateXServer;
using zeltak::test::run;
using zeltak::test::spawn;

namespace {

struct HiDpiCase {
    const char* name;
    int screenWidth;
    int screenHeight;
    std::vector<std::vector<std::string>> setup; // commands run on the server before the start
    std::vector<std::pair<std::string, std::string>> env;
    // The monitor the target window is on: its origin and scale, in device pixels.
    int monitorX;
    int monitorY;
    int ratio;
    // The target window's outer frame: right edge (one past) and top, in device pixels.
    int targetRight;
    int targetTop;
};

std::string describe(const std::optional<PixelRect>& r) {
    if (!r) {
        return "none";
    }
    std::ostringstream os;
    os << r->x << "," << r->y << " " << r->width << "x" << r->height;
    return os.str();
}

// Where docking puts the strip, in device pixels: the target's right and top taken to the
// monitor's logical pixels (origin kept, offsets divided by the ratio), twips at 15 per logical
// pixel, and back.
PixelRect expectedPlace(const HiDpiCase& c, const PixelRect& target) {
    const double right = c.monitorX + (target.x + target.width - c.monitorX) / double(c.ratio);
    const double top = c.monitorY + (target.y - c.monitorY) / double(c.ratio);
    const double leftTwips = right * 15 - 950 - 291 * 15;
    const double topTwips = top * 15 + 60;
    const double left = std::round(leftTwips / 15);
    const double topPx = std::round(topTwips / 15);
    return {static_cast<int>(c.monitorX + (left - c.monitorX) * c.ratio),
            static_cast<int>(c.monitorY + (topPx - c.monitorY) * c.ratio), 291 * c.ratio,
            19 * c.ratio};
}

bool near(const PixelRect& a, const PixelRect& b, int tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           a.width == b.width && a.height == b.height;
}

void PrintTo(const HiDpiCase& c, std::ostream* os) {
    *os << c.name;
}

class HiDpiDock : public ::testing::TestWithParam<HiDpiCase> {};

TEST_P(HiDpiDock, StripLandsWhereTheFormulaSaysOnTheTargetsMonitor) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no X display configured";
    }
    const HiDpiCase& c = GetParam();
    PrivateXServer server(c.screenWidth, c.screenHeight);
    ASSERT_TRUE(server.ready()) << "no Xvfb with openbox of the test's own";
    auto& display = server.display();
    for (const auto& command : c.setup) {
        ASSERT_EQ(run(command, server.environment()), 0) << command.front() << " failed";
    }

    Environment env = server.environment();
    for (const char* inherited :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
          "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_QPA_PLATFORM"}) {
        env.set(inherited, "");
    }
    for (const auto& [name, value] : c.env) {
        env.set(name, value);
    }
    // Declared before the program, so the file goes after the program has ended.
    const struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() { std::remove(path.c_str()); }
    } output{::testing::TempDir() + "zeltak-hidpi-" + std::string(c.name) + ".txt"};
    ChildProcess program(spawn({ZELTAK_BINARY}, env, output.path));
    ASSERT_TRUE(program.started());

    xcb_window_t strip = XCB_WINDOW_NONE;
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto found = display.clientsNamed("ZELTAK - 00:00:00");
            strip = found.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : found.front();
            return strip != XCB_WINDOW_NONE && display.frameExtents(strip).has_value();
        },
        20s))
        << "the strip did not appear";

    const xcb_window_t target = display.createWindow(c.monitorX + 50, 100, 500, 200);
    display.setNetWmName(target, "Target window");
    ASSERT_TRUE(display.mapAndWait(target));
    const auto extents = display.frameExtents(target);
    ASSERT_TRUE(extents.has_value());
    ASSERT_TRUE(display.moveClient(target, c.targetRight - static_cast<int>((*extents)[1]) - 500,
                                   c.targetTop + static_cast<int>((*extents)[2])));
    const std::optional<PixelRect> outer = display.outerRect(target);
    ASSERT_TRUE(outer && outer->x + outer->width == c.targetRight && outer->y == c.targetTop)
        << describe(outer);

    // Into dock mode by a double-click on the date label (logical client x 4..71, y 4..17),
    // scaled by the ratio of the screen the strip starts on.
    const std::optional<PixelRect> start = display.clientRect(strip);
    ASSERT_TRUE(start.has_value());
    const int startRatio = start->width / 291;
    ASSERT_GE(startRatio, 1) << describe(start);
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", std::to_string(strip),
                   std::to_string(30 * startRatio), std::to_string(10 * startRatio), "click",
                   "--repeat", "2", "--delay", "60", "1"},
                  server.environment()),
              0);
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto e = display.frameExtents(strip);
            return e && *e == std::vector<std::uint32_t>{0, 0, 0, 0};
        },
        5s))
        << "the strip did not switch to dock mode";

    ASSERT_TRUE(display.activate(target));
    const PixelRect expected = expectedPlace(c, *outer);
    std::optional<PixelRect> placed;
    EXPECT_TRUE(pollUntil(
        [&] {
            placed = display.clientRect(strip);
            return placed && near(*placed, expected, c.ratio);
        },
        5s))
        << "strip at " << describe(placed) << ", expected " << describe(expected)
        << " for a target at " << describe(outer);
    if (const char* shots = std::getenv("ZELTAK_SHOT_DIR")) {
        run({"import", "-window", "root", std::string(shots) + "/dock-" + c.name + ".png"},
            server.environment());
    }
}

const std::vector<std::string> xftDpi192 = {"sh", "-c", "echo 'Xft.dpi: 192' | xrdb -merge"};
// Two monitors side by side on one wide screen; the left one takes over the screen's output so
// that the whole-screen monitor is gone.
const std::vector<std::vector<std::string>> twoMonitors = {
    {"xrandr", "--setmonitor", "LEFT", "1280/339x800/212+0+0", "screen"},
    {"xrandr", "--setmonitor", "RIGHT", "1280/339x800/212+1280+0", "none"}};
const std::pair<std::string, std::string> factors1And2 = {"QT_SCREEN_SCALE_FACTORS",
                                                          "LEFT=1;RIGHT=2"};

INSTANTIATE_TEST_SUITE_P(
    Scales, HiDpiDock,
    ::testing::Values(
        HiDpiCase{"QtScaleFactor2", 1280, 800, {}, {{"QT_SCALE_FACTOR", "2"}}, 0, 0, 2, 866, 300},
        HiDpiCase{"XftDpi192", 1280, 800, {xftDpi192}, {}, 0, 0, 2, 866, 300},
        HiDpiCase{"TwoMonitorsTargetAtFactor2",
                  2560,
                  800,
                  twoMonitors,
                  {factors1And2},
                  1280,
                  0,
                  2,
                  1280 + 866,
                  300},
        HiDpiCase{"TwoMonitorsTargetAtFactor1",
                  2560,
                  800,
                  twoMonitors,
                  {factors1And2},
                  0,
                  0,
                  1,
                  866,
                  300}),
    zeltak::test::caseName);

} // namespace
