#pragma once

#include <QStringList>

namespace testing_support {

// Before the QGuiApplication exists: offscreen platform (unless one is chosen),
// software rendering, and every Qt warning collected.
void prepareQtForTests();
// After it exists: the app's fonts.
void finishQtSetup();

// Every warning (or worse) Qt reported since the last call.
QStringList takeQtWarnings();

} // namespace testing_support
