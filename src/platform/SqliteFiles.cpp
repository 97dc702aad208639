/*
 * Builds the paths SQLite needs for a database: a percent-escaped file: URI, the -wal log beside
 * it, and a check on whether that log holds any bytes.
 */
#include "platform/SqliteFiles.h"

#include <system_error>

namespace platform {

std::string sqliteFileUri(const std::filesystem::path& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Each byte of the native path is escaped on its own, so a character of several bytes becomes
    // several %XX groups.
    for (unsigned char c : path.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            // The high nibble comes first, then the low one: the byte 0x25 ('%') becomes "%25".
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 0x0F]);
        }
    }
    return uri;
}

std::filesystem::path writeAheadLogPath(const std::filesystem::path& database)
{
    return database.string() + "-wal";
}

bool writeAheadLogHoldsData(const std::filesystem::path& database)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(writeAheadLogPath(database), error);
    // A missing log fails file_size with an error, which counts here as holding no data.
    return !error && size > 0;
}

} // namespace platform
