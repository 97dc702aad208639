/*
 * Tests for BeaconStorage, a store that keeps one file per key under an application folder. They
 * check the fixed key table (case name, file name and reverse lookup). They check that setJSON
 * wraps scalars in a one-entry object named after the file, while objects and arrays are written
 * unchanged, and that each typed getter accepts only its own kind of value. Other tests feed
 * corrupt files, a folder where a file belongs and a deleted key folder, and expect empty results
 * and log lines instead of exceptions. The rest check that reset spares the queue folders and
 * beacon.evaluatedAt, and that a concurrent reader never sees a partial write.
 */
#include "beacon/BeaconStorage.h"

#include "BeaconLogCapture.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace fs = std::filesystem;
using beacon::BeaconStorage;
using beacon::StorageKey;
using nlohmann::json;

// The expected table must match allKeys element for element, so adding or reordering a StorageKey
// means editing this list at the same position; caseName is the enum spelling and rawValue is the
// file or folder name under the key folder.
TEST(BeaconStorageKeys, NameEveryFileInDeclarationOrder)
{
    const std::vector<std::pair<std::string, std::string>> expected{
        {"distinctId", "beacon.distinctId"},
        {"anonymousId", "beacon.anonymousId"},
        {"queue", "beacon.queueFolder"},
        {"oldQeueue", "beacon.queue.plist"},
        {"replayQeueue", "beacon.replayFolder"},
        {"enabledFeatureFlags", "beacon.enabledFeatureFlags"},
        {"enabledFeatureFlagPayloads", "beacon.enabledFeatureFlagPayloads"},
        {"flags", "beacon.flags"},
        {"groups", "beacon.groups"},
        {"registerProperties", "beacon.registerProperties"},
        {"optOut", "beacon.optOut"},
        {"sessionReplay", "beacon.sessionReplay"},
        {"isIdentified", "beacon.isIdentified"},
        {"personProcessingEnabled", "beacon.enabledPersonProcessing"},
        {"remoteConfig", "beacon.remoteConfig"},
        {"surveySeen", "beacon.surveySeen"},
        {"requestId", "beacon.requestId"},
        {"evaluatedAt", "beacon.evaluatedAt"},
        {"personPropertiesForFlags", "beacon.personPropertiesForFlags"},
        {"groupPropertiesForFlags", "beacon.groupPropertiesForFlags"},
    };
    ASSERT_EQ(BeaconStorage::allKeys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto key = BeaconStorage::allKeys[i];
        EXPECT_EQ(BeaconStorage::caseName(key), expected[i].first);
        EXPECT_EQ(BeaconStorage::rawValue(key), expected[i].second);
        EXPECT_EQ(BeaconStorage::keyFromRawValue(expected[i].second), key);
    }
    // keyFromRawValue matches only exactly: the empty string, a case name, different letter case,
    // a prefix of a folder name and a trailing space all give nullopt.
    for (const char* other : {"", "distinctId", "beacon.distinctid", "beacon.queue", "beacon.distinctId "})
        EXPECT_EQ(BeaconStorage::keyFromRawValue(other), std::nullopt) << other;
}

// Constructing storage creates only the app.murmurex folder and one folder named by the string
// given to the sandbox config; key files and the queue folder stay plain paths until written, and
// nothing is logged.
TEST(BeaconStorage, AFreshInstallMakesOnlyTheKeyFolder)
{
    StorageSandbox sandbox;
    BeaconLogCapture log;
    BeaconStorage storage(*sandbox.config("bcn_key"));
    EXPECT_EQ(storage.appFolderUrl(), sandbox.applicationSupport() / "app.murmurex" / "bcn_key");
    EXPECT_EQ(treeOf(sandbox.applicationSupport()), (std::vector<std::string>{"app.murmurex/", "app.murmurex/bcn_key/"}));
    EXPECT_EQ(storage.url(StorageKey::queue), storage.appFolderUrl() / "beacon.queueFolder");
    EXPECT_TRUE(log.lines().empty());
}

// Strings and booleans are wrapped as an object whose single key is the rawValue, while objects
// and arrays are written as given; the getters undo the wrapping.
TEST(BeaconStorage, EnclosesScalarsAndStoresContainersAsTheyAre)
{
    StorageSandbox sandbox;
    BeaconStorage storage(*sandbox.config());
    storage.setJSON(StorageKey::distinctId, "abc");
    EXPECT_EQ(readFile(storage.url(StorageKey::distinctId)), R"({"beacon.distinctId":"abc"})");
    EXPECT_EQ(storage.getString(StorageKey::distinctId), "abc");

    storage.setJSON(StorageKey::optOut, true);
    EXPECT_EQ(readFile(storage.url(StorageKey::optOut)), R"({"beacon.optOut":true})");
    EXPECT_EQ(storage.getBool(StorageKey::optOut), true);

    storage.setJSON(StorageKey::groups, json{{"company", "acme"}});
    EXPECT_EQ(readFile(storage.url(StorageKey::groups)), R"({"company":"acme"})");
    EXPECT_EQ(storage.getJSON(StorageKey::groups), json({{"company", "acme"}}));

    storage.setJSON(StorageKey::flags, json::array({1, 2}));
    EXPECT_EQ(readFile(storage.url(StorageKey::flags)), "[1,2]");

    // getNumber truncates toward zero, so 12.7 reads back as 12.
    storage.setJSON(StorageKey::requestId, 12.7);
    EXPECT_EQ(storage.getNumber(StorageKey::requestId), 12);

    // setData with nullopt removes the file, and a missing file reads as nullopt from every getter
    // rather than as a default.
    storage.setData(StorageKey::distinctId, std::nullopt);
    EXPECT_FALSE(fs::exists(storage.url(StorageKey::distinctId)));
    EXPECT_EQ(storage.getString(StorageKey::distinctId), std::nullopt);
    EXPECT_EQ(storage.getBool(StorageKey::isIdentified), std::nullopt); // no file: nothing, not false
}

// NaN has no JSON form, so serialization fails; the earlier value 5 must not survive, so the file
// is deleted and one failure line naming the key by its case name is logged.
TEST(BeaconStorage, AValueWithoutJsonFormDeletesTheKeyFile)
{
    StorageSandbox sandbox;
    BeaconStorage storage(*sandbox.config());
    storage.setJSON(StorageKey::requestId, 5);
    // The capture starts after the first write, so only the failed write's line is counted.
    BeaconLogCapture log;
    storage.setJSON(StorageKey::requestId, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(fs::exists(storage.url(StorageKey::requestId)));
    EXPECT_EQ(log.linesStartingWith("[Beacon] Failed to serialize key 'requestId' error: ").size(), 1u);
}

// Each row writes raw file content to the requestId file and lists what getString, getBool and
// getNumber must return; no row gives a value from more than one getter.
TEST(BeaconStorage, TypedGettersReadOnlyTheirOwnType)
{
    StorageSandbox sandbox;
    BeaconStorage storage(*sandbox.config());
    struct Case {
        std::string content;
        std::optional<std::string> text;
        std::optional<bool> boolean;
        std::optional<std::int64_t> number;
    };
    // Rows fix the rules: a wrapped string is read with an extra string entry but not with an
    // extra number entry; true alone is read but false beside an extra entry is not; numbers are
    // read within int64 range including both ends, while 18446744073709551615, 9.3e18 and 1e300
    // give nullopt; "5" is only a string.
    const Case cases[] = {
        {R"({"beacon.requestId":"abc"})", "abc", std::nullopt, std::nullopt},
        {R"({"beacon.requestId":"abc","other":"x"})", "abc", std::nullopt, std::nullopt},
        {R"({"beacon.requestId":"abc","other":1})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"other":"abc"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"beacon.requestId":true})", std::nullopt, true, std::nullopt},
        {R"({"beacon.requestId":false,"x":"y"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"beacon.requestId":12.7})", std::nullopt, std::nullopt, 12},
        {R"({"beacon.requestId":-3.9})", std::nullopt, std::nullopt, -3},
        {R"({"beacon.requestId":5,"other":"x"})", std::nullopt, std::nullopt, 5},
        {R"({"beacon.requestId":9223372036854775807})", std::nullopt, std::nullopt, INT64_MAX},
        {R"({"beacon.requestId":-9223372036854775808})", std::nullopt, std::nullopt, INT64_MIN},
        {R"({"beacon.requestId":18446744073709551615})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"beacon.requestId":9.3e18})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"beacon.requestId":1e300})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"beacon.requestId":"5"})", "5", std::nullopt, std::nullopt},
        {R"({"beacon.requestId":null})", std::nullopt, std::nullopt, std::nullopt},
        {R"(["abc"])", std::nullopt, std::nullopt, std::nullopt},
        {R"({})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        writeFile(storage.url(StorageKey::requestId), c.content);
        EXPECT_EQ(storage.getString(StorageKey::requestId), c.text) << c.content;
        EXPECT_EQ(storage.getBool(StorageKey::requestId), c.boolean) << c.content;
        EXPECT_EQ(storage.getNumber(StorageKey::requestId), c.number) << c.content;
    }
}

// Each content is empty, truncated, binary, a bare scalar, deeply nested, out of range or followed
// by trailing data; every getter must return nullopt without throwing, for every key backed by a
// file.
TEST(BeaconStorage, BadFilesGiveNothingAndNeverThrow)
{
    StorageSandbox sandbox;
    BeaconStorage storage(*sandbox.config());
    const std::string contents[] = {
        "",
        "{\"beacon.optOut\":tr",
        std::string("\x00\x01\xfe\xff\x1f\x8b", 6),
        "\"just text\"",
        "42",
        "true",
        "null",
        "{\"beacon.optOut\":\"\xff\"}",
        std::string(100000, '['),
        "{\"beacon.optOut\":1e999}",
        "{\"beacon.optOut\":true}{}",
    };
    for (const auto& content : contents) {
        for (const auto key : BeaconStorage::allKeys) {
            // The two queue keys name folders rather than files, so file content is not written to
            // them.
            if (key == StorageKey::queue || key == StorageKey::replayQeueue)
                continue;
            writeFile(storage.url(key), content);
            EXPECT_NO_THROW({
                EXPECT_EQ(storage.getJSON(key), std::nullopt);
                EXPECT_EQ(storage.getString(key), std::nullopt);
                EXPECT_EQ(storage.getBool(key), std::nullopt);
                EXPECT_EQ(storage.getNumber(key), std::nullopt);
            }) << content.substr(0, 30);
        }
    }
    // A parse failure on read is logged once with the same "Failed to serialize" wording used for
    // a failed write.
    BeaconLogCapture log;
    writeFile(storage.url(StorageKey::optOut), "{");
    EXPECT_EQ(storage.getBool(StorageKey::optOut), std::nullopt);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Failed to serialize key 'optOut' error: ").size(), 1u);
}

// A folder at the key's path makes getData fail and log the system message; removing the key
// folder makes the write fail with a logged diagnostic, and the read afterwards finds no file and
// stays silent, hence exactly two lines.
TEST(BeaconStorage, ReadAndWriteFailuresAreDiagnosticsOnly)
{
    StorageSandbox sandbox;
    BeaconStorage storage(*sandbox.config());
    BeaconLogCapture log;
    fs::create_directory(storage.url(StorageKey::distinctId)); // a folder where the file should be
    EXPECT_EQ(storage.getData(StorageKey::distinctId), std::nullopt);
    EXPECT_TRUE(log.contains("[Beacon] Error reading data from key distinctId: Is a directory"));

    fs::remove_all(storage.appFolderUrl());
    storage.setJSON(StorageKey::optOut, true);
    EXPECT_TRUE(log.contains("[Beacon] Failed to write data for key 'optOut' error: No such file or directory"));
    EXPECT_EQ(storage.getBool(StorageKey::optOut), std::nullopt);
    EXPECT_EQ(log.lines().size(), 2u); // a missing file is no error
}

TEST(BeaconStorage, ResetKeepsTheQueuesAndTheEvaluationTime)
{
    // Runs once keeping and once dropping the anonymous id; every file key gets a value first and
    // each queue folder gets one file.
    for (const bool keepAnonymousId : {true, false}) {
        StorageSandbox sandbox;
        BeaconStorage storage(*sandbox.config());
        for (const auto key : BeaconStorage::allKeys) {
            if (key == StorageKey::queue || key == StorageKey::replayQeueue)
                writeFile(storage.url(key) / "1700000000.5", "{}");
            else
                storage.setJSON(key, "x");
        }
        // After reset only the queue folders with their contents and beacon.evaluatedAt remain,
        // with beacon.anonymousId put at the front of the expected list when it is kept.
        storage.reset(keepAnonymousId);
        std::vector<std::string> expected{"beacon.evaluatedAt", "beacon.queueFolder/", "beacon.queueFolder/1700000000.5",
            "beacon.replayFolder/", "beacon.replayFolder/1700000000.5"};
        if (keepAnonymousId)
            expected.insert(expected.begin(), "beacon.anonymousId");
        EXPECT_EQ(treeOf(storage.appFolderUrl()), expected);
    }
}

// A writer thread alternates 40 times between a 200,000-character payload and a one-character one
// while this thread reads; every read must parse to one of the two whole values, nothing may be
// logged, and afterwards only beacon.flags exists, so no helper file is left behind.
TEST(BeaconStorage, ReadersNeverSeeAHalfWrittenKeyFile)
{
    StorageSandbox sandbox;
    BeaconStorage storage(*sandbox.config());
    const json big{{"payload", std::string(200'000, 'p')}};
    const json small{{"payload", "s"}};
    // Writing the big value first means the reader's first getJSON already finds a file.
    storage.setJSON(StorageKey::flags, big);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 40; ++i)
            storage.setJSON(StorageKey::flags, i % 2 ? big : small);
        stop = true;
    });
    BeaconLogCapture log;
    while (!stop) {
        const auto value = storage.getJSON(StorageKey::flags);
        ASSERT_TRUE(value);
        ASSERT_TRUE(*value == big || *value == small);
    }
    writer.join();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(treeOf(storage.appFolderUrl()), std::vector<std::string>{"beacon.flags"});
}
