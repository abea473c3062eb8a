#include "Charset.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The code pages the log is read and written in on Windows, CP932 (Japanese) first, with the
// bytes both this system's converter and Windows' agree on.
namespace zeltak {
namespace {

std::size_t giveUp(std::string_view, std::string&) {
    return 0;
}

// Where the converter handed over, what it handed over there and the output so far; each bad
// sequence becomes "?" and one byte is skipped.
struct Handed {
    std::string rest;
    std::string out;
};

std::optional<std::string> convertMarking(CharsetConverter& converter, std::string_view in,
                                          std::vector<Handed>& handed) {
    return converter.convert(in, [&](std::string_view rest, std::string& out) {
        handed.push_back({std::string(rest), out});
        out += '?';
        return std::size_t{1};
    });
}

struct RoundTrip {
    const char* name;
    const char* charset;
    std::string utf8;
    std::string bytes;
};

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Japanese text, half-width katakana and ASCII there and back; in the names the locale gives
// them, in any case.
TEST_P(CodePageRoundTrip, ConvertsThereAndBack) {
    const RoundTrip& trip = GetParam();
    CharsetConverter there(trip.charset, "UTF-8");
    CharsetConverter back("UTF-8", trip.charset);
    ASSERT_TRUE(there.ok());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(there.convert(trip.utf8, giveUp), trip.bytes);
    EXPECT_EQ(back.convert(trip.bytes, giveUp), trip.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, CodePageRoundTrip,
    ::testing::Values(RoundTrip{"Cp932Kanji", "CP932", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E 12:00",
                                "\x93\xFA\x96\x7B\x8C\xEA 12:00"},
                      RoundTrip{"Cp932HalfWidthKana", "CP932", "\xEF\xBD\xB1\xEF\xBD\xB2",
                                "\xB1\xB2"},
                      RoundTrip{"Cp932InLowerCase", "cp932", "\xE3\x81\x82", "\x82\xA0"},
                      RoundTrip{"Cp1252", "CP1252", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
                      RoundTrip{"Utf8", "UTF-8", "\xE6\x97\xA5", "\xE6\x97\xA5"}),
    zeltak::test::caseName);

struct BadBytes {
    const char* name;
    std::string bytes;
    // The rest handed over at each bad sequence.
    std::vector<std::string> rests;
    std::string utf8;
};

class Cp932BadBytes : public ::testing::TestWithParam<BadBytes> {};

// A byte that starts no character, a lead byte whose second byte cannot follow it, or one the
// text ends after, is handed over with all that follows; the characters around it come through.
TEST_P(Cp932BadBytes, HandsOverTheBadSequenceWhereItIs) {
    const BadBytes& bad = GetParam();
    CharsetConverter fromCp932("UTF-8", "CP932");
    std::vector<Handed> handed;
    const std::optional<std::string> text = convertMarking(fromCp932, bad.bytes, handed);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, bad.utf8);
    ASSERT_EQ(handed.size(), bad.rests.size());
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i].rest, bad.rests[i]) << "sequence " << i;
    }
    EXPECT_FALSE(fromCp932.convert(bad.bytes, giveUp));
}

INSTANTIATE_TEST_SUITE_P(Cp932, Cp932BadBytes,
                         ::testing::Values(BadBytes{"LeadByteBeforeASpace",
                                                    "\x93\xFA\x81 a",
                                                    {"\x81 a"},
                                                    "\xE6\x97\xA5? a"},
                                           BadBytes{"LeadByteAtTheEnd", "a\x93", {"\x93"}, "a?"},
                                           BadBytes{"TwoBadSequences",
                                                    "\x81\x20\x93\xFA\x81",
                                                    {"\x81\x20\x93\xFA\x81", "\x81"},
                                                    "? \xE6\x97\xA5?"}),
                         zeltak::test::caseName);

// A character CP932 has no place for is handed over, never replaced by a look-alike ("é" by
// "e"); the characters before it are out already.
TEST(Cp932, HandsOverACharacterItHasNoPlaceFor) {
    CharsetConverter toCp932("CP932", "UTF-8");
    std::vector<Handed> handed;
    const std::optional<std::string> bytes =
        toCp932.convert("caf\xC3\xA9!", [&](std::string_view rest, std::string& out) {
            handed.push_back({std::string(rest), out});
            out += '?';
            return std::size_t{2};
        });
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "caf?!");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].rest, "\xC3\xA9!");
    EXPECT_EQ(handed[0].out, "caf");
}

// Far more text than one turn of the converter, with a bad pair in the middle and a lead byte
// at the very end: each is found where it is.
TEST(Cp932, FindsBadBytesInLongText) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "\x93\xFA"; // 日
    }
    const std::string bad = text + "\x81 " + text + "\x81";
    CharsetConverter fromCp932("UTF-8", "CP932");
    std::vector<Handed> handed;
    const std::optional<std::string> utf8 = convertMarking(fromCp932, bad, handed);
    ASSERT_TRUE(utf8);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].out.size(), 300000u);
    EXPECT_EQ(handed[0].rest.size(), 200003u);
    EXPECT_EQ(handed[1].out.size(), 600002u);
    EXPECT_EQ(handed[1].rest, "\x81");
    EXPECT_EQ(utf8->size(), 600003u);
}

// Whatever the locale's character set is called, the converter knows it by that name.
TEST(Charset, TheLocalesCharsetIsKnown) {
    const std::string charset = localeCharset();
    ASSERT_FALSE(charset.empty());
    EXPECT_TRUE(CharsetConverter("UTF-8", charset).ok()) << charset;
}

} // namespace
} // namespace zeltak
