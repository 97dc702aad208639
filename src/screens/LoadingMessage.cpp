/*
 * Decides how a loading log line's icon is drawn: as emoji text, or as a symbol name with a tint.
 */
#include "screens/LoadingMessage.h"

#include <QList>

#include <unicode/uchar.h>

namespace screens {

bool LoadingMessage::isEmoji() const
{
    // A dot marks a symbol name such as hand.thumbsup.
    if (icon.isEmpty() || icon.contains(QLatin1Char('.')))
        return false;
    for (const char32_t scalar : icon.toUcs4()) {
        if (u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI))
            return true;
    }
    return false;
}

QString LoadingMessage::iconColor() const
{
    struct Rule {
        const char* keyword;
        const char* color;
    };
    // Order settles ties: person.badge.checkmark contains both person and checkmark, and
    // checkmark, listed first, gives green. An emoji icon matches none and gets blue.
    static constexpr Rule kRules[] = {
        {"checkmark", "green"}, {"person", "purple"}, {"star", "yellow"},      {"chart", "orange"},
        {"hand.thumbsup", "orange"}, {"clock", "indigo"}, {"calendar", "indigo"},
    };
    for (const Rule& rule : kRules) {
        if (icon.contains(QLatin1String(rule.keyword)))
            return QString::fromLatin1(rule.color);
    }
    return QStringLiteral("blue");
}

} // namespace screens
