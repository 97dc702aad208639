#include "platform/ReadOnlyConnectionSettings.h"

#include <sqlite3.h>

namespace platform {

namespace {

constexpr ReadOnlyConnectionSetting kSettings[] = {
    {"page cache", "PRAGMA cache_size = -65536"},
    {"memory-mapped reads", "PRAGMA mmap_size = 2147418112"},
    {"temporary storage in memory", "PRAGMA temp_store = MEMORY"},
};

} // namespace

std::span<const ReadOnlyConnectionSetting> readOnlyConnectionSettings()
{
    return kSettings;
}

void applyReadOnlyConnectionSettings(sqlite3* db)
{
    for (const auto& setting : kSettings)
        sqlite3_exec(db, setting.pragma, nullptr, nullptr, nullptr);
}

} // namespace platform
