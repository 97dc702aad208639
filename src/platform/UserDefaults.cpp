#include "platform/UserDefaults.h"

#include "platform/JSONSerialization.h"
#include "platform/WholeFile.h"
#include "platform/XdgFolders.h"

namespace platform {

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file))
{
}

std::filesystem::path UserDefaults::standardFilePath()
{
    return configHomeFolder() / "murmurex" / "defaults.json";
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    static const auto defaults = std::make_shared<UserDefaults>(standardFilePath());
    return defaults;
}

void UserDefaults::loadIfNeeded() const
{
    if (loaded_)
        return;
    loaded_ = true;
    std::error_code error;
    const auto text = readWholeFile(file_, error);
    if (!text)
        return;
    auto parsed = JSONSerialization::jsonObject(*text);
    if (parsed && parsed->is_object())
        values_ = std::move(*parsed);
}

bool UserDefaults::writeLocked()
{
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    const auto text = values_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return !writeFileAtomically(file_, text);
}

std::optional<nlohmann::json> UserDefaults::object(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    return *found;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    const auto value = object(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

bool UserDefaults::boolean(std::string_view key) const
{
    const auto value = object(key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0.0;
    return false;
}

void UserDefaults::set(std::string_view key, nlohmann::json value)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_[std::string(key)] = std::move(value);
    writeLocked();
}

void UserDefaults::removeObject(std::string_view key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (values_.erase(std::string(key)) > 0)
        writeLocked();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return writeLocked();
}

} // namespace platform
