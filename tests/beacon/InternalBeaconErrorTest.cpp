/*
 * Checks that an InternalBeaconError appends its source file and line, in parentheses, to its
 * message, and that what() returns that same text, also when caught as std::exception.
 */
#include "beacon/InternalBeaconError.h"

#include <gtest/gtest.h>

TEST(InternalBeaconError, DescriptionNamesTheRaisingSourceLocation)
{
    const beacon::InternalBeaconError error("Error calling flags API: status: 500, body: nil.", "Beacon/BeaconApi", 264);
    EXPECT_EQ(error.description(), "Error calling flags API: status: 500, body: nil. (Beacon/BeaconApi:264)");
    EXPECT_STREQ(error.what(), error.description().c_str());
    try {
        throw beacon::InternalBeaconError("x", "Beacon/BeaconApi", 303);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "x (Beacon/BeaconApi:303)");
    }
}
