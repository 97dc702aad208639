/*
 * Checks that the system random source reports success filling a 10-byte, a 1 MiB and an empty
 * buffer, and that two small fills differ.
 */
#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

TEST(RandomSource, SystemSourceFillsLargeAndSmallBuffers)
{
    auto source = platform::systemRandomSource();
    std::array<std::uint8_t, 10> small{};
    std::array<std::uint8_t, 10> other{};
    ASSERT_TRUE(source->fill(small));
    ASSERT_TRUE(source->fill(other));
    EXPECT_NE(small, other); // equal only with probability 2^-80
    std::vector<std::uint8_t> large(1 << 20);
    ASSERT_TRUE(source->fill(large));
    // Not every byte of the large buffer is zero, so the fill wrote something.
    EXPECT_NE(std::count(large.begin(), large.end(), 0), static_cast<long>(large.size()));
    EXPECT_TRUE(source->fill(std::span<std::uint8_t>()));
}
