#pragma once

#include <QString>

namespace testing_support {

class QmlScene;

// What has the keyboard focus, as a keyboard user sees it: "list" for the chat list or a row of it, the
// object name of the control whose Tab stop has it, or else the visible texts of that
// control, with "*" when its ring shows. Empty when nothing has the focus.
QString focusedControl(const QmlScene& scene);

} // namespace testing_support
