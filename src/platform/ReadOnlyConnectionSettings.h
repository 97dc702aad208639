#pragma once

#include <span>

struct sqlite3;

namespace platform {

// One setting for a connection that only reads. None of them writes to the database or
// beside it; each only changes how this connection reads.
struct ReadOnlyConnectionSetting {
    const char* name;
    const char* pragma;
};

// - a 64 MB page cache (SQLite's default holds 2 MB), so that the pages a load reads
//   again and again stay in memory;
// - the file read through a memory map instead of one read() per page, up to 2 GB (the
//   largest map SQLite allows by default; pages beyond it go through the page cache);
// - sorting and grouping b-trees kept in memory, never in a temporary file.
std::span<const ReadOnlyConnectionSetting> readOnlyConnectionSettings();

// Applies every setting above to a freshly opened connection. A setting SQLite refuses
// is skipped: each only makes reading faster.
void applyReadOnlyConnectionSettings(sqlite3* db);

} // namespace platform
