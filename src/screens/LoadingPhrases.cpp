/*
 * Builds the phrase choices for each loading step as a fresh list on every call. The count
 * arguments arrive already formatted and are spliced in as given, so the caller decides how digits
 * are grouped. The chat name is appended by the caller, not here.
 */
#include "screens/LoadingPhrases.h"

namespace screens::phrases {

QStringList chatsDiscovered(const QString& count)
{
    // There are five variants, and the caller draws one through its random index source.
    return {
        QStringLiteral("Discovered ") + count + QStringLiteral(" group chats"),
        QStringLiteral("Located ") + count + QStringLiteral(" group conversations"),
        QStringLiteral("Found ") + count + QStringLiteral(" active group chats"),
        QStringLiteral("Identified ") + count + QStringLiteral(" group chats"),
        QString::fromUtf8(kSpottedLabel) + count + QStringLiteral(" group conversations"),
    };
}

QStringList loadingChat()
{
    // Each entry is a lead-in: the caller adds a space and then the chat name, as in Exploring
    // followed by the name.
    return {
        QStringLiteral("Crunching numbers for"), QStringLiteral("Analyzing stats for"),
        QStringLiteral("Processing messages in"), QStringLiteral("Diving into"),
        QStringLiteral("Exploring"), QStringLiteral("Computing data for"),
        QStringLiteral("Gathering insights from"), QStringLiteral("Calculating stats for"),
    };
}

QStringList analyzingHistory()
{
    return {
        QStringLiteral("Analyzing chat history"), QStringLiteral("Processing message timeline"),
        QStringLiteral("Crunching chat data"), QStringLiteral("Computing activity stats"),
        QStringLiteral("Exploring chat patterns"),
    };
}

QStringList countingReactions()
{
    return {
        QStringLiteral("Tallying up all the reactions"), QStringLiteral("Computing reaction statistics"),
        QStringLiteral("Analyzing reaction patterns"), QStringLiteral("Counting hearts and thumbs up"),
        QStringLiteral("Processing all the reactions"),
    };
}

QStringList foundPerfectScores(const QString& count)
{
    return {
        QStringLiteral("Discovered ") + count + QStringLiteral(" viral messages"),
        QStringLiteral("Found ") + count + QStringLiteral(" crowd favorites"),
        QStringLiteral("Identified ") + count + QStringLiteral(" perfect scores"),
        QStringLiteral("Located ") + count + QStringLiteral(" universally loved messages"),
        QString::fromUtf8(kSpottedLabel) + count + QStringLiteral(" hit messages"),
    };
}

} // namespace screens::phrases
