#include "TimeFormat.h"

#include <gtest/gtest.h>

TEST(FormatDuration, Zero) { EXPECT_EQ(zeltak::Format_Duration(0), "00:00:00"); }
