#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// JSON reading and writing that never throws, with the rules of the platform's
// JSON serialiser: a document is an object or an array (fragments only on request),
// numbers are finite, nesting is at most 512 levels deep.
namespace JSONSerialization {

inline constexpr int maxDepth = 512;

// An object or an array whose numbers are all finite.
bool isValidJSONObject(const nlohmann::json& value);

// Compact text of a valid JSON object; nothing (and `error` set) otherwise. Text
// that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
std::optional<std::string> data(const nlohmann::json& value, std::string* error = nullptr);

// Compact text of any value, non-finite numbers written as null and bad UTF-8
// replaced as above: for logs and for values already known to be valid.
std::string dump(const nlohmann::json& value);

// Parses `text`; nothing (and `error` set) when it is not JSON, is nested deeper
// than maxDepth, or is a fragment (a lone text, number, boolean or null) while
// `allowFragments` is false.
std::optional<nlohmann::json> jsonObject(std::string_view text, bool allowFragments = false, std::string* error = nullptr);

} // namespace JSONSerialization

} // namespace platform
