#include "Dialogs.h"
#include "CaseName.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Where the dialog's frame ends up on the offscreen platform's 800 × 800 screen.
enum class Edge { OwnersCorner, FlushRight, FlushBottom, ScreenOrigin };

struct Placement {
    const char* name;
    QPoint owner; // the owner window's top-left
    Edge expected;
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}

class PlaceOverTest : public ::testing::TestWithParam<Placement> {};

TEST_P(PlaceOverTest, TheDialogOpensOnItsOwnersCornerAndOnScreen) {
    ASSERT_EQ(QApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    QWidget owner;
    owner.setFixedSize(291, 235);
    owner.move(GetParam().owner);
    owner.show();
    QDialog dialog(&owner);
    dialog.resize(624, 412);
    zeltak::placeOver(&dialog, &owner);
    // The dialog will get a frame like its owner's.
    const QSize frame = dialog.size() + (owner.frameGeometry().size() - owner.size());
    const QRect owners = owner.frameGeometry();
    const QPoint expected = [&] {
        switch (GetParam().expected) {
        case Edge::OwnersCorner:
            return owners.topLeft();
        case Edge::FlushRight:
            return QPoint(800 - frame.width(), owners.top());
        case Edge::FlushBottom:
            return QPoint(owners.left(), 800 - frame.height());
        case Edge::ScreenOrigin:
            break;
        }
        return QPoint(0, 0);
    }();
    EXPECT_EQ(dialog.pos(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PlaceOverTest,
    ::testing::Values(Placement{"Inside", {128, 110}, Edge::OwnersCorner},
                      Placement{"NearTheRightEdge", {600, 110}, Edge::FlushRight},
                      Placement{"NearTheBottom", {128, 600}, Edge::FlushBottom},
                      Placement{"OffTheTopLeft", {-50, -20}, Edge::ScreenOrigin}),
    zeltak::test::caseName);

// The real file dialogs open over the log window, not centred on it where a larger dialog
// would reach up under the strip.
TEST(FileDialogPlacementTest, OpensOnItsOwnersCorner) {
    QWidget owner;
    owner.setFixedSize(291, 235);
    // Near the screen's left edge, so that the dialog fits to the right of the corner whatever
    // its fonts make its width (Windows' are wider).
    owner.move(16, 110);
    owner.show();
    zeltak::QtDialogs dialogs;
    for (bool save : {false, true}) {
        QPoint shown;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            shown = dialog->pos();
            dialog->close();
        });
        const std::optional<QString> path =
            save ? dialogs.GetSaveFileName(&owner) : dialogs.GetOpenFileName(&owner);
        EXPECT_FALSE(path);
        EXPECT_EQ(shown, owner.frameGeometry().topLeft()) << (save ? "save" : "open");
    }
}

} // namespace
