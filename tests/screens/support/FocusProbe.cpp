/*
 * Labels the scene's keyboard focus: "list" when the focused item lies anywhere inside a ListView,
 * else its parent control's object name or joined visible texts, with "*" when the focused item's
 * keyboardFocus property is true.
 */
#include "FocusProbe.h"

#include "QmlScene.h"

#include <QQuickItem>

namespace testing_support {

QString focusedControl(const QmlScene& scene)
{
    QQuickItem* focused = scene.focusItem();
    if (!focused)
        return QString();
    // A list passes its focus on to its current row.
    for (QQuickItem* item = focused; item; item = item->parentItem()) {
        if (item->inherits("QQuickListView"))
            return QStringLiteral("list");
    }
    const QString ring = focused->property("keyboardFocus").toBool() ? QStringLiteral("*") : QString();
    // The label comes from the focused item's parent, not the item itself; a focused item without
    // a parent yields an empty string.
    QQuickItem* control = focused->parentItem();
    if (!control)
        return QString();
    if (!control->objectName().isEmpty())
        return control->objectName() + ring;
    return visibleTextsUnder(control).join(' ') + ring;
}

} // namespace testing_support
