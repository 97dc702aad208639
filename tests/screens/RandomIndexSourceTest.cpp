#include "screens/RandomIndexSource.h"

#include <gtest/gtest.h>

#include <set>

TEST(SystemRandomIndexSourceTest, DrawsEveryIndexOfTheRangeAndNothingOutside)
{
    auto source = screens::systemRandomIndexSource();
    EXPECT_EQ(source->index(1), 0u);
    std::set<std::size_t> seen;
    for (int draw = 0; draw < 600; ++draw) {
        const std::size_t index = source->index(5);
        ASSERT_LT(index, 5u);
        seen.insert(index);
    }
    // Missing one of five values in 600 uniform draws has a chance of about 1e-58.
    EXPECT_EQ(seen.size(), 5u);
}
