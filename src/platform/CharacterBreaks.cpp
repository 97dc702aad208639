/*
 * Makes one root-locale character break iterator per thread on first use and hands out clones of
 * it.
 */
#include "platform/CharacterBreaks.h"

#include <unicode/brkiter.h>

namespace platform {

std::unique_ptr<icu::BreakIterator> characterBreakIterator()
{
    thread_local const std::unique_ptr<icu::BreakIterator> original = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failed creation is kept as null, so this thread never retries and always returns null.
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return original ? std::unique_ptr<icu::BreakIterator>(original->clone()) : nullptr;
}

} // namespace platform
