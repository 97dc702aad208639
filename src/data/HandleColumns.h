#pragma once

#include "data/iMessageRecords.h"

namespace data {

class Statement;

// Builds a handle from five columns starting at first: handle.ROWID, id, country, service,
// uncanonicalized_id (the handle's id column is its address, kept as phoneNumber).
iMessageHandle readHandleColumns(const Statement& row, int first);

} // namespace data
