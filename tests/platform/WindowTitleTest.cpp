// The one cut of a window title that every backend answers GetWindowText with.

#include "WindowTitle.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CutCase {
    const char* name;
    QString title;
    int maxChars;
    std::string expected;
};

class CutTitle : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTitle, CountsCharactersNotBytesOrUtf16Units) {
    const CutCase& c = GetParam();
    EXPECT_EQ(zeltak::cutTitle(c.title, c.maxChars), c.expected);
    // The same title in UTF-8, as an X server hands it out, is cut the same.
    EXPECT_EQ(zeltak::cutTitle(std::string_view(c.title.toStdString()), c.maxChars), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, CutTitle,
    ::testing::Values(CutCase{"ShortKeptWhole", QStringLiteral("Editor"), 250, "Editor"},
                      CutCase{"Japanese", QStringLiteral("日本語のタイトル"), 5, "日本語のタ"},
                      // Each is two UTF-16 units and four UTF-8 bytes.
                      CutCase{"SurrogatePairsKeptWhole", QStringLiteral("😀😀😀"), 2, "😀😀"},
                      CutCase{"ExactlyMaxChars", QStringLiteral("abc"), 3, "abc"},
                      CutCase{"ZeroChars", QStringLiteral("abc"), 0, ""},
                      CutCase{"NegativeChars", QStringLiteral("abc"), -1, ""}),
    zeltak::test::caseName);

TEST(CutTitleUtf8, EndsAtNulAndReplacesBrokenSequences) {
    EXPECT_EQ(zeltak::cutTitle(std::string_view("Left\0Right", 10), 250), "Left");
    // A sequence cut short counts as one character per byte, never as a half character.
    EXPECT_EQ(zeltak::cutTitle(std::string_view("\xe3\x81\x82\xe3\x81"), 2), "\u3042\uFFFD");
    EXPECT_EQ(zeltak::cutTitle(std::string_view("A\xff"
                                                "B"),
                               250),
              "A\uFFFDB");
}

} // namespace
