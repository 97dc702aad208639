// GoogleTest entry for the Qt suites.
#include "QtTestSetup.h"
#include "fixtures/TestLocale.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    fixtures::pinTestLocaleAndZone();
    // These come before the QGuiApplication, which picks its platform and renderer when built; the
    // fonts in finishQtSetup need it to exist.
    testing_support::prepareQtForTests();
    QGuiApplication app(argc, argv);
    testing_support::finishQtSetup();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
