/*
 * Wraps std::filesystem calls in their error_code forms so nothing throws; failures are logged
 * through beaconLog instead.
 */
#include "beacon/FileHelpers.h"

#include "beacon/BeaconLog.h"

namespace beacon {

namespace fs = std::filesystem;

namespace {

// Something is at the path, a dangling link included.
bool somethingAt(const fs::path& path)
{
    // symlink_status does not follow links, so a dangling link still counts as something; an error
    // gives an unknown status, which reads as nothing there.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

void deleteSafely(const fs::path& path)
{
    if (!somethingAt(path))
        return;
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
        beaconLog("Error trying to delete file " + path.string() + " " + error.message());
}

void createDirectoryIfNeeded(const fs::path& path)
{
    if (somethingAt(path))
        return;
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        beaconLog("Error creating storage directory: " + error.message());
}

bool directoryExists(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace beacon
