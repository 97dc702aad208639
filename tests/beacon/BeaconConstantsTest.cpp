/*
 * Checks the SDK name and version reported by the constants, and that a lib-name override can be
 * set and restored.
 */
#include "beacon/BeaconConstants.h"

#include <gtest/gtest.h>

TEST(BeaconConstants, NameTheSdkOnTheWire)
{
    EXPECT_EQ(beacon::beaconSdkName, "zezodez-udo");
    EXPECT_EQ(beacon::beaconLibName(), "zezodez-udo");
    EXPECT_EQ(beacon::beaconVersion(), "3.40.0");
    beacon::setBeaconLibName("other");
    EXPECT_EQ(beacon::beaconLibName(), "other");
    // Restores the name for the later tests in this binary that expect the default lib name.
    beacon::setBeaconLibName(std::string(beacon::beaconSdkName));
}
