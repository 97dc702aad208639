#pragma once

#include <QQuickItem>

namespace screens {

// Whether item is ancestor or lies anywhere below it in the item tree.
inline bool isWithin(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace screens
