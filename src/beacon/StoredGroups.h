#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace beacon {

class BeaconStorage;

// Group type -> group key.
using GroupMap = std::map<std::string, std::string>;

// The stored groups as events, group merges and flag requests all read them: an
// object whose values are all texts. Anything else (a value of another type, a
// file that is no object or does not parse) counts as no groups at all, so no
// event or request carries half of a damaged map.
GroupMap groupsFromStoredValue(const std::optional<nlohmann::json>& stored);
GroupMap readStoredGroups(const BeaconStorage& storage);

} // namespace beacon
