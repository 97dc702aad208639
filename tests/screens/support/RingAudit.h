#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QQuickItem;

namespace testing_support {

// The focus rings a window shows (the screens' FocusRing items), checked as a keyboard
// user sees them: whole, and standing out from what they are drawn on.

// The rings the window shows under root.
std::vector<QQuickItem*> shownRings(QQuickItem* root);

// The items above the ring that clip it (its box reaches past theirs), and "the window"
// when it reaches past the window's edge, named by object name or type. Empty when
// nothing cuts it.
QStringList ringCuts(const QQuickItem* ring);

// How the ring stands out, from two grabs of its window, with the ring and without it:
// across each straight stretch of its four sides, pixel by pixel along the side, the
// strongest contrast between a pixel with the ring and the same pixel without it; the
// weakest of those is the ring's contrast. A stretch the ring does not reach (cut, or
// drawn in the colour already there) counts as 1:1.
struct RingContrast {
    double ratio = 1.0;
    // Where the weakest cross-section lies, as "top at x = 40".
    QString where;
};
RingContrast measureRing(QQuickItem* ring);

// Every shown ring under root that is cut, or stands out less than the theme's minimum
// ring contrast, one finding each. Empty means every ring is drawn whole and visible.
QStringList auditRings(QQuickItem* root);

} // namespace testing_support
