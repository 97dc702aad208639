#pragma once

#include "platform/MainExecutor.h"

namespace screens {

// Where UI work waits for its turn: the app's one main loop, which the analytics client
// shares (virtual time in tests). A task posted with no delay runs on the next turn,
// never inline; work that can no longer run (the loop goes away first) is destroyed unrun.
using UiScheduler = platform::MainExecutor;

} // namespace screens
