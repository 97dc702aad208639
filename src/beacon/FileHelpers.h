#pragma once

#include <filesystem>

namespace beacon {

// File-system helpers that never throw; failures become diagnostics.

// Removes the file or folder (with its contents) at `path` when something is there.
void deleteSafely(const std::filesystem::path& path);

// Creates the folder and its missing parents when nothing is at `path`; leaves an
// existing file or folder as it is.
void createDirectoryIfNeeded(const std::filesystem::path& path);

// True when something is at `path` and it is a folder (after following links).
bool directoryExists(const std::filesystem::path& path);

} // namespace beacon
