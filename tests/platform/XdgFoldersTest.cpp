/*
 * Checks that the data, config and cache folders follow XDG_DATA_HOME, XDG_CONFIG_HOME and
 * XDG_CACHE_HOME when these hold absolute paths, and otherwise fall back under HOME. Empty and
 * relative values count as unset. Each case also checks the application support folders, which
 * derive from the data folder, and the defaults file, which derives from the config folder.
 */
#include "platform/ApplicationSupport.h"
#include "platform/UserDefaults.h"
#include "platform/XdgFolders.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

TEST(XdgFolders, FollowTheVariablesAndFallBackUnderHome)
{
    struct Case {
        std::optional<std::string> dataHome;
        std::optional<std::string> configHome;
        std::optional<std::string> cacheHome;
        const char* expectedData;
        const char* expectedConfig;
        const char* expectedCache;
    };
    // The rows cover all three variables unset, absolute, empty and relative. Only the absolute
    // row moves the folders away from the fallbacks under /home/u.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "/home/u/.local/share", "/home/u/.config", "/home/u/.cache"},
        {"/xdg/data", "/xdg/config", "/xdg/cache", "/xdg/data", "/xdg/config", "/xdg/cache"},
        {"", "", "", "/home/u/.local/share", "/home/u/.config", "/home/u/.cache"},
        {"relative/data", "relative/config", "relative/cache", "/home/u/.local/share", "/home/u/.config",
         "/home/u/.cache"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment env;
        env.set("HOME", "/home/u");
        env.set("XDG_DATA_HOME", c.dataHome);
        env.set("XDG_CONFIG_HOME", c.configHome);
        env.set("XDG_CACHE_HOME", c.cacheHome);
        EXPECT_EQ(platform::dataHomeFolder(), c.expectedData);
        EXPECT_EQ(platform::configHomeFolder(), c.expectedConfig);
        EXPECT_EQ(platform::cacheHomeFolder(), c.expectedCache);
        EXPECT_EQ(platform::applicationSupportDirectory(), c.expectedData);
        // A folder for a named application is that name joined onto the data folder, so it moves
        // whenever the data folder does.
        EXPECT_EQ(platform::applicationSupportFolder("app.murmurex"), std::filesystem::path(c.expectedData) / "app.murmurex");
        EXPECT_EQ(platform::UserDefaults::standardFilePath(),
            std::filesystem::path(c.expectedConfig) / "murmurex" / "defaults.json");
    }
}
