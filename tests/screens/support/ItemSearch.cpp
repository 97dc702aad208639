#include "ItemSearch.h"

#include <QQuickItem>

namespace testing_support {

QQuickItem* firstItemWhere(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches)
{
    if (!root)
        return nullptr;
    // The node is tested before its children, so a matching ancestor wins over any match below it.
    if (matches(root))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = firstItemWhere(child, matches))
            return found;
    }
    return nullptr;
}

std::vector<QQuickItem*> itemsWhere(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches)
{
    std::vector<QQuickItem*> found;
    // Collects instead of stopping: a predicate that never matches walks the whole tree.
    firstItemWhere(root, [&](QQuickItem* item) {
        if (matches(item))
            found.push_back(item);
        return false;
    });
    return found;
}

QQuickItem* itemNamed(QQuickItem* root, const QString& objectName)
{
    return firstItemWhere(root, [&](QQuickItem* item) { return item->objectName() == objectName; });
}

bool isShown(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        // Opacity is judged per item, not multiplied: an item at 0.5 under a parent at 0.5 still
        // counts as shown.
        if (!item->isVisible() || item->opacity() <= 0.0)
            return false;
    }
    return true;
}

} // namespace testing_support
