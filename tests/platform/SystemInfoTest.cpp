/*
 * Tests the parsing of os-release text and LinuxSystemInfo. LinuxSystemInfo reads the distribution
 * from etc/os-release and the vendor and model from the DMI files under a given root. When no
 * os-release exists it falls back to Linux and a kernel version, and it takes the language from
 * ICU and the time zone from TZ.
 */
#include "platform/SystemInfo.h"

#include "ScopedEnvironment.h"
#include "fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Creates any missing folders first; the temporary ofstream writes and closes at the end of the
// statement, so the file is complete before it is read.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(SystemInfo, OsReleaseFieldsAreUnquotedAndTheLastAssignmentWins)
{
    const std::string file = "# comment\n"
                             "NAME=\"Debian GNU/Linux\"\n"
                             "VERSION_ID='12'\n"
                             "ID=debian\n"
                             "PRETTY_NAME=\"Say \\\"hi\\\"\"\n"
                             "ID=ubuntu\n"
                             "EMPTY=\"\"\n";
    struct Case {
        const char* key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"NAME", "Debian GNU/Linux"},
        {"VERSION_ID", "12"},
        {"ID", "ubuntu"},
        {"PRETTY_NAME", "Say \"hi\""},
        {"EMPTY", std::nullopt},
        {"MISSING", std::nullopt},
        {"NAM", std::nullopt},
    };
    // Quotes of either kind are stripped and escaped quotes kept, ID takes its later value ubuntu,
    // an empty value counts as absent, and NAM does not match NAME as a prefix.
    for (const auto& c : cases)
        EXPECT_EQ(platform::osReleaseField(file, c.key), c.expected) << c.key;
}

TEST(SystemInfo, ReadsDistributionAndFirmwareFromTheRoot)
{
    fixtures::TempDir root;
    writeFile(root / "etc/os-release", "NAME=\"Fedora Linux\"\nVERSION_ID=40\n");
    writeFile(root / "sys/class/dmi/id/sys_vendor", "LENOVO\n");
    // A firmware placeholder string, which the model check below must reject.
    writeFile(root / "sys/class/dmi/id/product_name", "To Be Filled By O.E.M.\n");
    platform::LinuxSystemInfo info(root.path());
    EXPECT_EQ(info.osName(), "Fedora Linux");
    EXPECT_EQ(info.osVersion(), "40");
    EXPECT_EQ(info.hardwareVendor(), "LENOVO");
    EXPECT_EQ(info.hardwareModel(), std::nullopt) << "firmware placeholders are not a model";
    // No file under root provides the machine, so only its presence is checked.
    ASSERT_TRUE(info.machine().has_value());
    EXPECT_FALSE(info.machine()->empty());
}

TEST(SystemInfo, FallsBackToTheKernelWhenNoOsReleaseExists)
{
    fixtures::TempDir root;
    platform::LinuxSystemInfo info(root.path());
    EXPECT_EQ(info.osName(), "Linux");
    ASSERT_TRUE(info.osVersion().has_value());
    // The version here depends on the running host, so the test only checks that it is non-empty.
    EXPECT_FALSE(info.osVersion()->empty());
    EXPECT_EQ(info.hardwareVendor(), std::nullopt);
    EXPECT_EQ(info.hardwareModel(), std::nullopt);
}

TEST(SystemInfo, TheLanguageIsICUsAndTheZoneIsTheHostsWhateverICUsDefaultSays)
{
    // The test main pins ICU's default to en_US in UTC; the host zone comes from TZ.
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        // A fresh guard and info for each zone, so each info is built after its own TZ is set.
        ScopedEnvironment environment;
        environment.set("TZ", std::string(zone));
        platform::LinuxSystemInfo info;
        EXPECT_EQ(info.languageCode(), "en");
        EXPECT_EQ(info.timeZoneId(), zone);
    }
}
