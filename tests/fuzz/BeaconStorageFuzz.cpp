// Key files come back through BeaconStorage's typed getters and the identity store:
// whatever a file holds, nothing may throw or crash, and a value a getter accepts
// must read back the same after being stored again.
#include "beacon/BeaconConfig.h"
#include "beacon/BeaconStorage.h"
#include "beacon/BeaconStorageManager.h"
#include "platform/WholeFile.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// Builds the config once for the process: key files go under a temp folder named with the process
// id, so fuzz processes running side by side never share files, and the main bundle carries an
// identifier.
std::shared_ptr<beacon::BeaconConfig> sandboxConfig()
{
    // The folder is a static local, so the lambda registered with atexit can use it without a
    // capture. Removal reports errors through an error_code, so cleanup at exit cannot throw.
    static const auto folder = std::filesystem::temp_directory_path() / ("beacon-fuzz-" + std::to_string(::getpid()));
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    auto config = std::make_shared<beacon::BeaconConfig>("bcn_fuzz");
    config->setEnvironment(beacon::BeaconEnvironment{
        .applicationSupportDirectory = folder,
        .mainBundle = std::make_shared<platform::Bundle>(platform::Bundle::Info{.identifier = "app.murmurex"}),
    });
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The config and storage are built once and reused for every input. Each input overwrites all
    // three key files before any getter reads them.
    static const auto config = sandboxConfig();
    static beacon::BeaconStorage storage(*config);
    using beacon::StorageKey;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The three keys get the same raw bytes, so each typed getter meets the same input. A truthy
    // result from writeFileAtomically counts as a failed write and stops the run, because the
    // checks below would then read stale files.
    for (const auto key : {StorageKey::anonymousId, StorageKey::optOut, StorageKey::requestId}) {
        if (platform::writeFileAtomically(storage.url(key), bytes))
            std::abort();
    }
    (void)storage.getJSON(StorageKey::requestId);
    // Round trip: a string the getter accepts is stored back through setJSON and must read back
    // equal. Both sides are optionals, so a reread that gives nullopt also aborts.
    if (const auto text = storage.getString(StorageKey::anonymousId)) {
        storage.setJSON(StorageKey::anonymousId, *text);
        if (storage.getString(StorageKey::anonymousId) != text)
            std::abort();
    }
    // The same round trip for a flag the getter accepts.
    if (const auto flag = storage.getBool(StorageKey::optOut)) {
        storage.setJSON(StorageKey::optOut, *flag);
        if (storage.getBool(StorageKey::optOut) != flag)
            std::abort();
    }
    // The same round trip for a number the getter accepts.
    if (const auto number = storage.getNumber(StorageKey::requestId)) {
        storage.setJSON(StorageKey::requestId, *number);
        if (storage.getNumber(StorageKey::requestId) != number)
            std::abort();
    }
    // setJSON may have replaced this file, so the raw input is written again before the manager
    // reads it.
    platform::writeFileAtomically(storage.url(StorageKey::anonymousId), bytes);
    beacon::BeaconStorageManager manager(*config);
    const auto anonymous = manager.getAnonymousId();
    // An empty anonymous id passes only when the input contains an empty JSON string literal. In
    // every other case the manager must come up with a non-empty id.
    if (anonymous.empty() && bytes.find("\"\"") == std::string::npos)
        std::abort();
    (void)manager.isIdentified();
    return 0;
}
