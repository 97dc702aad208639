#pragma once

#include "platform/Clock.h"

#include <QString>
#include <QUuid>

namespace screens {

// One line of the loading screen's rolling log.
struct LoadingMessage {
    QUuid id;
    QString text;
    // An emoji, or the name of a system symbol.
    QString icon;
    platform::Clock::WallTime timestamp;

    // True for an icon drawn as text: no "." in it and at least one emoji code point.
    bool isEmoji() const;
    // The tint of a symbol icon, by the first keyword the name contains.
    QString iconColor() const;
};

} // namespace screens
