/*
 * Picks the failure text for soft reads, preferring SQLite's own message.
 */
#include "data/SoftQuery.h"

namespace data {

std::string failureMessage(const iMessageDatabaseError& error)
{
    if (error.kind() == iMessageDatabaseError::Kind::queryFailed)
        return error.message();
    return error.describe();
}

} // namespace data
