#pragma once

#include <QImage>
#include <QQuickWindow>

namespace testing_support {

// The window as drawn, without an alpha channel, so that its pixels compare as seen.
inline QImage opaqueGrab(QQuickWindow* window)
{
    return window->grabWindow().convertToFormat(QImage::Format_RGB32);
}

} // namespace testing_support
