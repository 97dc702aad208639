#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

namespace screens {

// Every text of someone else's reaches QML cut to a bound: a text of megabytes would
// freeze the window while Qt shapes all of it, only to show a line or three. The bounds
// are well past what the widest window shows within each text's line limit, so the
// screens look the same; the data layer keeps the whole text. Each function takes UTF-8
// and gives a QString that holds what the cut kept and no more: each maximal ill-formed
// sequence of bytes, one character to the cut as to ICU, becomes one U+FFFD.

// The most characters a name, handle or chat name shows.
inline constexpr std::size_t maxShownNameCharacters = 500;
// The most characters a message shows.
inline constexpr std::size_t maxShownMessageCharacters = 2000;

// A name, handle or chat name that a screen shows on its own.
QString shownName(std::string_view userText);

// A message's text.
QString shownMessageText(std::string_view userText);

// platform::insertedText() for the texts the screens compose.
QString insertedText(std::string_view userText);

inline QString insertedText(const QString& userText)
{
    return insertedText(userText.toStdString());
}

} // namespace screens
