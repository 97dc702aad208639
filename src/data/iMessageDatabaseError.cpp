/*
 * Builds each error's description once, when the error is constructed. This lets what() return a
 * pointer into a string that lives as long as the error itself.
 */
#include "data/iMessageDatabaseError.h"

namespace data {

iMessageDatabaseError::iMessageDatabaseError(Kind kind, std::string message)
    : kind_(kind)
    , message_(std::move(message))
{
    description_ = describe();
}

std::string iMessageDatabaseError::describe() const
{
    switch (kind_) {
    case Kind::queryFailed:
        return "queryFailed(\"" + message_ + "\")";
    case Kind::connectionFailed:
        return "connectionFailed";
    case Kind::databaseNotFound:
        return "databaseNotFound";
    case Kind::permissionDenied:
        return "permissionDenied";
    }
    return "unknown";
}

} // namespace data
