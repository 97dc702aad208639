/*
 * Turns five adjacent result columns into a handle, so each statement can place those columns at
 * its own offset.
 */
#include "data/HandleColumns.h"

#include "data/Statement.h"

namespace data {

iMessageHandle readHandleColumns(const Statement& row, int first)
{
    // The four text fields stay absent when their column is NULL.
    return iMessageHandle{.id = row.int64(first),
                          .phoneNumber = row.optionalText(first + 1),
                          .countryCode = row.optionalText(first + 2),
                          .service = row.optionalText(first + 3),
                          .uncanonicalized_id = row.optionalText(first + 4)};
}

} // namespace data
