#pragma once

#include "platform/InsertedText.h"

#include <QString>

#include <string_view>

namespace screens {

// platform::shownText() for someone else's text that a screen shows on its own.
inline QString shownText(std::string_view userText)
{
    return QString::fromStdString(platform::shownText(userText));
}

// platform::insertedText() for the texts the screens compose.
inline QString insertedText(const QString& userText)
{
    return QString::fromStdString(platform::insertedText(userText.toStdString()));
}

} // namespace screens
