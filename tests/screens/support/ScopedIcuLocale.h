#pragma once

#include <unicode/locid.h>

namespace testing_support {

// Makes a locale ICU's default (number grouping, date styles) while it lives, then
// puts the previous one back.
class ScopedIcuLocale {
public:
    explicit ScopedIcuLocale(const char* name) { set(icu::Locale(name)); }
    ~ScopedIcuLocale() { set(saved_); }
    ScopedIcuLocale(const ScopedIcuLocale&) = delete;
    ScopedIcuLocale& operator=(const ScopedIcuLocale&) = delete;

private:
    static void set(const icu::Locale& locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }

    icu::Locale saved_ = icu::Locale::getDefault();
};

} // namespace testing_support
