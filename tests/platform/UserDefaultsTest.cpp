#include "platform/UserDefaults.h"

#include "fixtures/TempDir.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::UserDefaults;

TEST(UserDefaults, StoresTypedValuesThatSurviveANewInstance)
{
    fixtures::TempDir dir;
    const auto file = dir / "murmurex" / "defaults.json"; // folder made on first write
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.boolean("hasCompletedOnboarding"));
        defaults.set("hasCompletedOnboarding", true);
        defaults.set("BCNVersionKey", "1.2.0");
        defaults.set("count", 3);
        defaults.set("gone", "soon");
        defaults.removeObject("gone");
    }
    UserDefaults reread(file);
    EXPECT_TRUE(reread.boolean("hasCompletedOnboarding"));
    EXPECT_EQ(reread.string("BCNVersionKey"), "1.2.0");
    EXPECT_EQ(reread.string("count"), std::nullopt); // not text
    EXPECT_TRUE(reread.boolean("count"));
    EXPECT_EQ(reread.object("count"), nlohmann::json(3));
    EXPECT_EQ(reread.object("gone"), std::nullopt);
    EXPECT_TRUE(reread.synchronize());
}

TEST(UserDefaults, UnreadableFilesCountAsEmpty)
{
    // The last one nests deeper than any JSON read allows; writing it back would exhaust the stack.
    const std::string contents[] = {"", "{\"a\":", "[1,2]", "\"text\"", std::string("\x00\xff\xfe", 3), "{\"a\":\"\xff\"}",
        "{\"a\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}"};
    for (const auto& content : contents) {
        fixtures::TempDir dir;
        const auto file = dir / "defaults.json";
        ASSERT_FALSE(platform::writeFileAtomically(file, content));
        UserDefaults defaults(file);
        EXPECT_EQ(defaults.object("a"), std::nullopt);
        EXPECT_FALSE(defaults.boolean("a"));
        defaults.set("b", "ok");
        EXPECT_EQ(UserDefaults(file).string("b"), "ok");
    }
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    fixtures::TempDir dir;
    const auto file = dir / "defaults.json";
    UserDefaults defaults(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                defaults.set("k" + std::to_string(t) + "-" + std::to_string(i), i);
                (void)defaults.object("k0-0");
            }
        });
    for (auto& t : threads)
        t.join();
    UserDefaults reread(file);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reread.object("k" + std::to_string(t) + "-" + std::to_string(i)), nlohmann::json(i));
}

TEST(UserDefaults, InvalidUtf8IsStoredWithoutThrowing)
{
    fixtures::TempDir dir;
    UserDefaults defaults(dir / "defaults.json");
    EXPECT_NO_THROW(defaults.set("bad", std::string("a\xff")));
    EXPECT_TRUE(UserDefaults(dir / "defaults.json").string("bad").has_value());
}
