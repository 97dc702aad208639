// GoogleTest entry for the Qt-free suites.
#include "fixtures/TestLocale.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    fixtures::pinTestLocaleAndZone();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
