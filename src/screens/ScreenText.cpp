#include "screens/ScreenText.h"

#include "platform/InsertedText.h"
#include "platform/ShownText.h"

#include <unicode/ustring.h>

#include <string>

namespace screens {

namespace {

// QString::fromStdString makes one U+FFFD of each ill-formed byte, so a cut of 500
// characters could reach QML holding three times as many; ICU makes one of each maximal
// ill-formed sequence, as the cut counted them. A cut text is far within ICU's 32-bit
// lengths, and each of its bytes makes at most one UTF-16 unit.
QString fromCutText(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    QString text(static_cast<qsizetype>(utf8.size()), Qt::Uninitialized);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), &length,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    text.truncate(length);
    return text;
}

} // namespace

QString shownName(std::string_view userText)
{
    return fromCutText(platform::shortenedText(userText, maxShownNameCharacters));
}

QString shownMessageText(std::string_view userText)
{
    return fromCutText(platform::shortenedText(userText, maxShownMessageCharacters));
}

QString insertedText(std::string_view userText)
{
    return fromCutText(platform::insertedText(userText));
}

} // namespace screens
