/*
 * Plain data for one snapshot element. Nested elements are held by value inside childWireframes,
 * so the whole tree is copied together with its root.
 */
#pragma once

#include "beacon/RRStyle.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace beacon {

// One element of a session-replay snapshot (data only; never recorded here).
struct RRWireframe {
    std::int64_t id = 0;
    std::int64_t posX = 0;
    std::int64_t posY = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Absent and empty differ: nullopt means there is no child list at all, while an empty vector
    // is a list with no entries.
    std::optional<std::vector<RRWireframe>> childWireframes;
    std::optional<std::string> type;
    std::optional<std::string> inputType;
    std::optional<std::string> text;
    std::optional<std::string> label;
    std::optional<nlohmann::json> value;
    std::optional<std::string> base64;
    std::optional<RRStyle> style;
    std::optional<bool> disabled;
    std::optional<bool> checked;
    std::optional<std::vector<std::string>> options;
    std::optional<std::int64_t> max;
    std::optional<std::int64_t> parentId;
};

} // namespace beacon
