/*
 * Checks the two conversions between the log's text and its file. Read_Log_Lines ends a line at CR
 * or CR LF and gives each line back with CR LF, while a lone LF stays inside its line.
 * Log_File_Text appends one CR LF, so the pair does not return exactly the text it was given.
 */
#include "LogFileText.h"
#include "CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zeltak {
namespace {

struct LinesCase {
    const char* name;
    std::string file;
    std::string log;
    friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }
};

class ReadLogLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadLogLinesTest, Lines) {
    EXPECT_EQ(Read_Log_Lines(GetParam().file), GetParam().log);
}

// In "\r\r\n" the first CR ends one empty line and the CR LF ends a second. In "a\n\rb" the LF
// belongs to the first line and the CR ends it.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLogLinesTest,
    ::testing::Values(LinesCase{"Empty", "", ""}, LinesCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"},
                      LinesCase{"LoneCr", "a\rb\r", "a\r\nb\r\n"},
                      LinesCase{"LfOnlyIsOneLine", "a\nb\n", "a\nb\n\r\n"},
                      LinesCase{"LfThenCr", "a\n\rb", "a\n\r\nb\r\n"},
                      LinesCase{"LastLineWithoutEnd", "a\r\nb", "a\r\nb\r\n"},
                      LinesCase{"CrLfAlone", "\r\n", "\r\n"},
                      LinesCase{"CrBeforeCrLf", "\r\r\n", "\r\n\r\n"},
                      LinesCase{"EmptyLinesKept", "a\r\n\r\n\r\nb", "a\r\n\r\n\r\nb\r\n"},
                      LinesCase{"TabsKept", " <00:00:05>  00:00:05\t\r\n\tx\t",
                                " <00:00:05>  00:00:05\t\r\n\tx\t\r\n"},
                      LinesCase{"Utf8Kept", "会議\r\n", "会議\r\n"}),
    zeltak::test::caseName);

TEST(LogFileText, AddsOneCrLf) {
    EXPECT_EQ(Log_File_Text(""), "\r\n");
    // A log of entries: one line per entry, then one empty line.
    EXPECT_EQ(Log_File_Text("b\t\r\na\t\r\n"), "b\t\r\na\t\r\n\r\n");
}

// Saving and opening gives the saved text with one more CR LF at its end.
TEST(LogFileText, RoundTripAddsOneCrLf) {
    for (const std::string& text :
         {std::string(" --------------------\t\r\n 02/17 15:54 00:00:00\t\r\n"),
          std::string("typed\nwith lone LF\r\nand no end"), std::string(""),
          std::string("\r\n\r\n")}) {
        // This equality holds for texts without a lone CR, like the ones above; reading would turn
        // a lone CR into CR LF.
        EXPECT_EQ(Read_Log_Lines(Log_File_Text(text)), text + "\r\n") << text;
    }
}

} // namespace
} // namespace zeltak
