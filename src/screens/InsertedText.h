#pragma once

#include "platform/InsertedText.h"

#include <QString>

namespace screens {

// platform::insertedText() for the texts the screens compose.
inline QString insertedText(const QString& userText)
{
    return QString::fromStdString(platform::insertedText(userText.toStdString()));
}

} // namespace screens
