#include "GapText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zeltak {
namespace {

// Edits at the front, the back and in between, growing past the room on either side, shrinking
// on either side and back to nothing, always against a std::string doing the same.
TEST(GapText, EveryEditGivesTheSameBytesAsAString) {
    std::mt19937 random(7);
    GapText text;
    std::string want;
    for (int i = 0; i < 20000; ++i) {
        const std::size_t size = want.size();
        const auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n)(random);
        };
        const std::string added(pick(i % 100 == 0 ? 3000 : 40), static_cast<char>('a' + i % 26));
        const auto kind = random() % 10;
        if (kind < 4) {
            text.prepend(added);
            want.insert(0, added);
        } else if (kind < 8) {
            const std::size_t offset = pick(size);
            const std::size_t removed = pick(std::min<std::size_t>(size - offset, 60));
            text.replace(offset, removed, added);
            want.replace(offset, removed, added);
        } else if (kind < 9) {
            // Most of it cut away at once, as selecting nearly all and deleting does.
            const std::size_t offset = pick(size / 8);
            text.replace(offset, size, "");
            want.erase(offset);
        } else if (i % 50 == 0) {
            text.clear();
            want.clear();
        } else {
            text.replace(size, 0, added);
            want.append(added);
        }
        ASSERT_EQ(text.view(), want) << "after edit " << i;
    }
}

TEST(GapText, ReplaceCutsOffsetAndLengthToTheText) {
    GapText text;
    text.assign("abc");
    text.replace(2, 100, "Z");
    EXPECT_EQ(text.view(), "abZ");
    text.replace(100, 5, "!");
    EXPECT_EQ(text.view(), "abZ!");
}

TEST(GapText, AssignsItsOwnBytesAndCopies) {
    GapText text;
    text.assign("history");
    text.assign(text.view().substr(1));
    EXPECT_EQ(text.view(), "istory");
    // Larger than its buffer: the old one must outlive the copy.
    text.assign(std::string(100000, 'x'));
    text.assign(text.view().substr(0, 10));
    EXPECT_EQ(text.view(), std::string(10, 'x'));
    GapText copy = text;
    copy.prepend("y");
    EXPECT_EQ(copy.view(), "yxxxxxxxxxx");
    EXPECT_EQ(text.view(), std::string(10, 'x'));
    GapText empty;
    EXPECT_TRUE(empty.empty());
    empty.replace(0, 0, "");
    EXPECT_EQ(empty.view(), "");
}

} // namespace
} // namespace zeltak
