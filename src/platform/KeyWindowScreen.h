#pragma once

#include <optional>

namespace platform {

struct ScreenSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// Where the size of the screen that shows the key (focused) window comes from; the
// app implements it over its windowing toolkit.
class KeyWindowScreen {
public:
    virtual ~KeyWindowScreen() = default;
    // Size in points of the screen showing the key window; absent when no window is
    // key or it is on no screen. Called on the main thread only.
    virtual std::optional<ScreenSize> keyWindowScreenSize() const = 0;
};

} // namespace platform
