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
        const char* expectedData;
        const char* expectedConfig;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "/home/u/.local/share", "/home/u/.config"},
        {"/xdg/data", "/xdg/config", "/xdg/data", "/xdg/config"},
        {"", "", "/home/u/.local/share", "/home/u/.config"},
        {"relative/data", "relative/config", "/home/u/.local/share", "/home/u/.config"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment env;
        env.set("HOME", "/home/u");
        env.set("XDG_DATA_HOME", c.dataHome);
        env.set("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(platform::dataHomeFolder(), c.expectedData);
        EXPECT_EQ(platform::configHomeFolder(), c.expectedConfig);
        EXPECT_EQ(platform::applicationSupportDirectory(), c.expectedData);
        EXPECT_EQ(platform::applicationSupportFolder("app.murmurex"), std::filesystem::path(c.expectedData) / "app.murmurex");
        EXPECT_EQ(platform::UserDefaults::standardFilePath(),
            std::filesystem::path(c.expectedConfig) / "murmurex" / "defaults.json");
    }
}
