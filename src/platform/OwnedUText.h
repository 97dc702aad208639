#pragma once

#include <unicode/utext.h>

#include <memory>

namespace platform {

// Closes a UText that ICU opened; for the text code of this folder.
struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// A UText closed when its owner lets it go.
using OwnedUText = std::unique_ptr<UText, UTextCloser>;

} // namespace platform
