#pragma once

#include <exception>
#include <string>

namespace data {

// The failures of every Messages database operation. Callers match on kind();
// describe() gives the case name used in log lines.
class iMessageDatabaseError : public std::exception {
public:
    enum class Kind { queryFailed, connectionFailed, databaseNotFound, permissionDenied };

    static iMessageDatabaseError queryFailed(std::string message) { return {Kind::queryFailed, std::move(message)}; }
    static iMessageDatabaseError connectionFailed() { return {Kind::connectionFailed, {}}; }
    static iMessageDatabaseError databaseNotFound() { return {Kind::databaseNotFound, {}}; }
    static iMessageDatabaseError permissionDenied() { return {Kind::permissionDenied, {}}; }

    Kind kind() const noexcept { return kind_; }
    // The database's message; empty for every kind but queryFailed.
    const std::string& message() const noexcept { return message_; }
    // The case name, and for queryFailed its message: queryFailed("no such table: chat").
    std::string describe() const;
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const iMessageDatabaseError& other) const
    {
        return kind_ == other.kind_ && message_ == other.message_;
    }

private:
    iMessageDatabaseError(Kind kind, std::string message);

    Kind kind_;
    std::string message_;
    std::string description_;
};

} // namespace data
