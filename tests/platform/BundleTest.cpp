/*
 * Checks three things about Bundle. It builds its identifier, path and info strings from the
 * values it is given. It keeps non-text info values without reading them as text. The shared main
 * bundle can be replaced and then restored.
 */
#include "platform/Bundle.h"

#include <gtest/gtest.h>

using platform::Bundle;

TEST(Bundle, BuildsItsInfoDictionaryFromTheGivenValues)
{
    // Per the expectations below, name maps to nameKey, version to shortVersionKey and build to
    // versionKey; no display name is set.
    Bundle bundle(Bundle::Info{.name = "Murmurex", .identifier = "app.murmurex", .version = "0.1.0", .build = "42", .path = "/opt/murmurex"});
    EXPECT_EQ(bundle.bundleIdentifier(), "app.murmurex");
    EXPECT_EQ(bundle.bundlePath(), "/opt/murmurex");
    EXPECT_EQ(bundle.infoString(Bundle::nameKey), "Murmurex");
    EXPECT_EQ(bundle.infoString(Bundle::shortVersionKey), "0.1.0");
    EXPECT_EQ(bundle.infoString(Bundle::versionKey), "42");
    EXPECT_EQ(bundle.infoString(Bundle::displayNameKey), std::nullopt);

    // An empty Info adds no keys, so the dictionary is empty rather than holding blank strings.
    Bundle sparse(Bundle::Info{});
    EXPECT_EQ(sparse.bundleIdentifier(), std::nullopt);
    EXPECT_TRUE(sparse.infoDictionary().empty());
}

TEST(Bundle, KeepsNonTextValuesButReadsOnlyTextAsText)
{
    // The number 42 stored under CFBundleVersion stays a number in the dictionary, and infoString
    // gives nullopt for it rather than converting it.
    Bundle bundle("/b", std::nullopt, {{"CFBundleVersion", 42}});
    EXPECT_EQ(bundle.infoDictionary()["CFBundleVersion"], 42);
    EXPECT_EQ(bundle.infoString("CFBundleVersion"), std::nullopt);
    // A null dictionary stays null instead of becoming an empty object.
    Bundle none("/b", "id", nullptr);
    EXPECT_TRUE(none.infoDictionary().is_null());
    EXPECT_EQ(none.infoString("CFBundleVersion"), std::nullopt);
}

TEST(Bundle, MainBundleDefaultsToTheAppIdentityAndCanBeReplaced)
{
    const auto original = platform::mainBundle();
    EXPECT_EQ(original->bundleIdentifier(), "app.murmurex");
    EXPECT_EQ(original->infoString(Bundle::nameKey), "Murmurex");
    auto custom = std::make_shared<Bundle>(Bundle::Info{.identifier = "test.bundle"});
    platform::setMainBundle(custom);
    EXPECT_EQ(platform::mainBundle(), custom);
    // Puts the shared main bundle back so that later tests see the default identity again.
    platform::setMainBundle(original);
}
