#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace data {

// A statement text put together at compile time. A clause that several statements share is
// written once, and each statement is still one constant that reads byte for byte as SQLite
// receives it. Converts to std::string_view; c_str() is for the SQLite C API.
template <std::size_t Length>
struct SqlText {
    char chars[Length + 1]{};

    constexpr SqlText() = default;
    consteval SqlText(const char (&text)[Length + 1]) { std::copy_n(text, Length + 1, chars); }

    constexpr const char* c_str() const { return chars; }
    constexpr std::size_t size() const { return Length; }
    constexpr operator std::string_view() const { return {chars, Length}; }
};

template <std::size_t Size>
SqlText(const char (&)[Size]) -> SqlText<Size - 1>;

template <std::size_t First, std::size_t Second>
consteval SqlText<First + Second> operator+(const SqlText<First>& first, const SqlText<Second>& second)
{
    SqlText<First + Second> joined;
    std::copy_n(first.chars, First, joined.chars);
    std::copy_n(second.chars, Second + 1, joined.chars + First);
    return joined;
}

template <std::size_t First, std::size_t Size>
consteval SqlText<First + Size - 1> operator+(const SqlText<First>& first, const char (&second)[Size])
{
    return first + SqlText<Size - 1>(second);
}

template <std::size_t Size, std::size_t Second>
consteval SqlText<Size - 1 + Second> operator+(const char (&first)[Size], const SqlText<Second>& second)
{
    return SqlText<Size - 1>(first) + second;
}

} // namespace data
