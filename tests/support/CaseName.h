#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zeltak::test {

// The name a table row's case goes by in ctest: the row's `name`, with every character
// GoogleTest does not take in a case name (it takes letters, digits and '_') left out, so that
// "Adwaita-Dark" reads AdwaitaDark. Given as the last argument of INSTANTIATE_TEST_SUITE_P, in
// place of a lambda there: a lambda's parameter in that macro shadows the macro's own `info`.
struct CaseName {
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        std::string name;
        for (const char c : std::string_view(row.param.name)) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '_') {
                name += c;
            }
        }
        return name;
    }
};

inline constexpr CaseName caseName{};

} // namespace zeltak::test
