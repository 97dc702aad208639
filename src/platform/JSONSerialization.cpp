/*
 * Wraps nlohmann::json so that nothing throws, while keeping the serialiser's rules. Writing
 * checks, in order, that the value is an array or object, that every float is finite and that the
 * nesting is within maxDepth; error gets the first rule that fails. Reading first scans the raw
 * text for bracket depth, so an overly deep document is refused before the parser builds it. Parse
 * exceptions are caught and turned into error text through setError, which ignores a null pointer.
 */
#include "platform/JSONSerialization.h"

#include <cmath>
#include <vector>

namespace platform::JSONSerialization {

namespace {

bool allNumbersFinite(const nlohmann::json& value)
{
    // Iterative, so that deep values built in memory cannot exhaust the stack.
    std::vector<const nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        const auto* current = pending.back();
        pending.pop_back();
        // Only floating-point numbers can be NaN or infinite; integers need no check.
        if (current->is_number_float() && !std::isfinite(current->get<double>()))
            return false;
        if (current->is_structured())
            for (const auto& child : *current)
                pending.push_back(&child);
    }
    return true;
}

int nestingDepth(const nlohmann::json& value)
{
    int deepest = 0;
    // Depth counts structured values along a path: a scalar is 0, [] is 1 and [[1]] is 2.
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        // Stops as soon as the depth passes maxDepth, so the result is exact only up to maxDepth +
        // 1, which is all the callers compare against.
        if (deepest > maxDepth)
            return deepest;
        for (const auto& child : *current)
            pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// Deepest bracket nesting of a JSON text, strings skipped; stops counting past the limit.
bool nestsTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside strings don't count; a backslash escapes the next character, so \" does
        // not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

} // namespace

bool isValidJSONObject(const nlohmann::json& value)
{
    return value.is_structured() && allNumbersFinite(value) && nestingDepth(value) <= maxDepth;
}

std::string dump(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> data(const nlohmann::json& value, std::string* error)
{
    if (!value.is_structured()) {
        setError(error, "Invalid top-level type in JSON write");
        return std::nullopt;
    }
    if (!allNumbersFinite(value)) {
        setError(error, "Invalid number value (NaN or infinity) in JSON write");
        return std::nullopt;
    }
    if (nestingDepth(value) > maxDepth) {
        setError(error, "Too many nested arrays or dictionaries");
        return std::nullopt;
    }
    return dump(value);
}

std::optional<nlohmann::json> jsonObject(std::string_view text, bool allowFragments, std::string* error)
{
    if (nestsTooDeep(text)) {
        setError(error, "Too many nested arrays or dictionaries");
        return std::nullopt;
    }
    try {
        auto value = nlohmann::json::parse(text);
        // With allowFragments set, a top-level scalar such as 42 or "a" is returned as it is.
        if (!allowFragments && !value.is_structured()) {
            setError(error, "JSON text did not start with array or object and option to allow fragments not set.");
            return std::nullopt;
        }
        return value;
    } catch (const nlohmann::json::exception& e) {
        setError(error, e.what());
        return std::nullopt;
    }
}

} // namespace platform::JSONSerialization
