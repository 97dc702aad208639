/*
 * Turns a captured exception into what the chat list shows, by rethrowing it and catching by type.
 * Database errors are sorted by their kind; any other exception, or a thrown non-exception, falls
 * to the generic kind with the Full Disk Access text and error type "unknown".
 */
#include "screens/ChatLoadFailure.h"

#include "data/iMessageDatabaseError.h"

namespace screens {

ChatLoadFailure chatLoadFailure(std::exception_ptr error)
{
    try {
        // Rethrowing is the only way to learn the type behind an exception_ptr; error must not be
        // null.
        std::rethrow_exception(error);
    } catch (const data::iMessageDatabaseError& databaseError) {
        // Every branch keeps the error's own describe() text as the description for the log.
        switch (databaseError.kind()) {
        case data::iMessageDatabaseError::Kind::databaseNotFound:
            return {ChatLoadFailure::Kind::databaseNotFound,
                    "Couldn't find your Messages database. Please make sure you've used the Messages app on this Mac.",
                    "database_not_found", databaseError.describe()};
        case data::iMessageDatabaseError::Kind::permissionDenied:
            return {ChatLoadFailure::Kind::permissionDenied,
                    "Permission denied. This app needs Full Disk Access to read your messages.", "permission_denied",
                    databaseError.describe()};
        // Kinds without a text of their own share the generic one.
        default:
            return {ChatLoadFailure::Kind::other,
                    "Permission denied. Murmurex needs Full Disk Access to read your iMessage database.", "unknown",
                    databaseError.describe()};
        }
    } catch (const std::exception& otherError) {
        // what() becomes the description, so a standard exception still leaves a readable log
        // line.
        return {ChatLoadFailure::Kind::other,
                "Permission denied. Murmurex needs Full Disk Access to read your iMessage database.", "unknown",
                otherError.what()};
    } catch (...) {
        return {ChatLoadFailure::Kind::other,
                "Permission denied. Murmurex needs Full Disk Access to read your iMessage database.", "unknown",
                "unknown error"};
    }
}

} // namespace screens
