#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Reads a regular file whole. On failure returns nothing and sets `error`
// (no_such_file_or_directory when it does not exist, is_a_directory for a folder).
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::error_code& error);

// Replaces `path` with exactly `bytes`, so that a reader sees either the old file or
// the new one, never a part: the bytes go to a temporary file in the same folder
// (named "." + the file's name + ".tmp-" + six random characters, mode 0600),
// which is flushed to disk and then renamed over `path`. Returns the failure, if any;
// the temporary file is removed on failure.
std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// True for the names writeFileAtomically gives its temporary files, so that folder
// listings can skip a leftover of an interrupted write.
bool isAtomicWriteTemporaryName(std::string_view fileName);

} // namespace platform
