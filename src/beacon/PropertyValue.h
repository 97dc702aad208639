#pragma once

#include "beacon/BeaconAPIDateFormatter.h"

#include <nlohmann/json.hpp>

#include <map>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace beacon {

// A URL handed in as a property value; the sanitiser writes its absolute text.
struct PropertyUrl {
    std::string absoluteString;
    friend bool operator==(const PropertyUrl&, const PropertyUrl&) = default;
};

// Any other application object handed in as a property value; it has no JSON form,
// so the sanitiser drops it.
class OpaqueObject {
public:
    virtual ~OpaqueObject() = default;
};

// One value of a property dictionary as the application hands it in: any JSON
// value, or one of the kinds JSON cannot hold (a date, a URL, an opaque object),
// also nested inside arrays and dictionaries.
class PropertyValue {
public:
    using Array = std::vector<PropertyValue>;
    using Object = std::map<std::string, PropertyValue, std::less<>>;
    using Opaque = std::shared_ptr<const OpaqueObject>;

    // null
    PropertyValue() = default;
    PropertyValue(std::nullptr_t)
        : value_(nlohmann::json(nullptr))
    {
    }

    // Anything nlohmann::json is built from: texts, numbers, booleans, nullptr, JSON values.
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, PropertyValue> && !std::is_same_v<std::remove_cvref_t<T>, Date>
            && !std::is_same_v<std::remove_cvref_t<T>, PropertyUrl> && !std::is_same_v<std::remove_cvref_t<T>, Array>
            && !std::is_same_v<std::remove_cvref_t<T>, Object> && !std::is_convertible_v<T, Opaque>
            && std::is_constructible_v<nlohmann::json, T>)
    PropertyValue(T&& value)
        : value_(nlohmann::json(std::forward<T>(value)))
    {
    }
    PropertyValue(Date date)
        : value_(date)
    {
    }
    PropertyValue(PropertyUrl url)
        : value_(std::move(url))
    {
    }
    PropertyValue(Opaque object)
        : value_(std::move(object))
    {
    }
    PropertyValue(Array array)
        : value_(std::move(array))
    {
    }
    PropertyValue(Object object)
        : value_(std::move(object))
    {
    }

    const nlohmann::json* json() const { return std::get_if<nlohmann::json>(&value_); }
    const Date* date() const { return std::get_if<Date>(&value_); }
    const PropertyUrl* url() const { return std::get_if<PropertyUrl>(&value_); }
    const Opaque* opaque() const { return std::get_if<Opaque>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    const Object* object() const { return std::get_if<Object>(&value_); }

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

private:
    std::variant<nlohmann::json, Date, PropertyUrl, Opaque, Array, Object> value_;
};

// A property dictionary as the application hands it in.
using Properties = PropertyValue::Object;

} // namespace beacon
