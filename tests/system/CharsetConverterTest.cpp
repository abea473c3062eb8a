#include "Charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeltak {
namespace {

const std::string Nichi = "\xE6\x97\xA5"; // 日 in UTF-8

std::size_t giveUp(std::string_view, std::string&) {
    return 0;
}

// A stateful charset ends in its initial state, and each conversion starts from it: ISO-2022-JP
// shifts into JIS X 0208 for 日 and must shift back at the end, every time.
TEST(CharsetConverter, EndsAndStartsEachConversionInTheInitialState) {
    CharsetConverter toJis("ISO-2022-JP", "UTF-8");
    ASSERT_TRUE(toJis.ok());
    const std::string jis = "\x1B$BF|\x1B(B";
    EXPECT_EQ(toJis.convert(Nichi, giveUp), jis);
    EXPECT_EQ(toJis.convert(Nichi, giveUp), jis);
    EXPECT_EQ(toJis.convert("a", giveUp), "a");
}

// Text far longer than one turn of the converter, with a byte it cannot convert at the very end:
// the callback sees that byte as the rest of the input and all that came before as the output.
TEST(CharsetConverter, ConvertsLongTextAndHandsOverWhatItCannot) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += Nichi;
    }
    CharsetConverter toEucJp("EUC-JP", "UTF-8");
    std::vector<std::pair<std::string, std::size_t>> calls;
    const std::optional<std::string> eucJp =
        toEucJp.convert(text + "\xFF", [&](std::string_view rest, std::string& out) {
            calls.emplace_back(std::string(rest), out.size());
            out += '?';
            return std::size_t{1};
        });
    ASSERT_TRUE(eucJp);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "\xFF");
    EXPECT_EQ(calls[0].second, 200000u);
    EXPECT_EQ(eucJp->size(), 200001u);
    EXPECT_EQ(eucJp->substr(0, 2), "\xC6\xFC");
    EXPECT_EQ(eucJp->back(), '?');

    // Compared whole, not printed: a failure would print 300 KB.
    CharsetConverter fromEucJp("UTF-8", "EUC-JP");
    const std::string back = eucJp->substr(0, 200000);
    EXPECT_TRUE(fromEucJp.convert(back, giveUp) == text);
    EXPECT_FALSE(fromEucJp.convert(back + "\xFF", giveUp));
}

TEST(CharsetConverter, KnowsNoMadeUpCharset) {
    CharsetConverter made("NO-SUCH-CHARSET", "UTF-8");
    EXPECT_FALSE(made.ok());
    EXPECT_EQ(made.convert("a", giveUp), std::nullopt);
}

} // namespace
} // namespace zeltak
