#pragma once

#include "data/Statement.h"
#include "data/iMessageDatabase.h"
#include "data/iMessageDatabaseError.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace data {

// The outcome of a statement whose failure must not fail its caller: every row, or no row and
// the failure's message. A step error part-way discards the rows read so far, so a broken read
// is never taken for a short result.
template <class Row>
struct SoftRows {
    std::vector<Row> rows;
    std::optional<std::string> failure;
};

// What a caught error contributes to a failure line: SQLite's message for a query failure,
// else the error's case name.
std::string failureMessage(const iMessageDatabaseError& error);

template <class ReadRow>
auto readRowsSoftly(iMessageDatabase& database, std::string_view sql, std::initializer_list<std::int64_t> bindings,
                    ReadRow readRow) -> SoftRows<std::invoke_result_t<ReadRow, const Statement&>>
{
    SoftRows<std::invoke_result_t<ReadRow, const Statement&>> result;
    try {
        Statement statement = database.prepare(sql);
        int position = 1;
        for (const std::int64_t value : bindings)
            statement.bind(position++, value);
        while (statement.step())
            result.rows.push_back(readRow(statement));
    } catch (const iMessageDatabaseError& error) {
        result.rows.clear();
        result.failure = failureMessage(error);
    }
    return result;
}

} // namespace data
