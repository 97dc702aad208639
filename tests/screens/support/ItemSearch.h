#pragma once

#include <QString>

#include <functional>
#include <vector>

class QQuickItem;

namespace testing_support {

// Searches of a scene's item tree, depth first in tree order, the root included. They
// walk childItems(): the items a Repeater makes are no QObject children of the view.
// A null root has nothing under it.

// The first item that matches; null when none does.
QQuickItem* firstItemWhere(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches);
// Every item that matches.
std::vector<QQuickItem*> itemsWhere(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches);
// The first item of this object name; null when none has it.
QQuickItem* itemNamed(QQuickItem* root, const QString& objectName);

// Whether a user sees the item: it and every item above it visible and not transparent.
bool isShown(const QQuickItem* item);

} // namespace testing_support
