/*
 * Checks the focus rings a window shows, for clipping and for visible contrast. ringCuts compares
 * the ring's scene box with each clipping ancestor and with the window. measureRing grabs the
 * window twice, once with the ring and once with it at zero opacity, and scans cross-sections of
 * the straight parts of its four sides. auditRings runs both checks on every ring from shownRings
 * and words each failure with ownerOf. measureRing briefly changes the ring's opacity, so it must
 * not run while something else is grabbing the same window.
 */
#include "RingAudit.h"

#include "ItemSearch.h"
#include "WindowGrab.h"

#include "screens/Theme.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace testing_support {
namespace {

using screens::Theme;

QRectF sceneBox(const QQuickItem* item)
{
    // Maps the item's own rectangle to scene coordinates, so boxes from different parents and the
    // window compare directly.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString named(const QQuickItem* item)
{
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

// What the ring surrounds, as a reader of a finding knows it: its focus key, a row's
// title, or the name of the nearest named item above it.
QString ownerOf(const QQuickItem* ring)
{
    // Walks up from the ring's parent, and the nearest ancestor with a focus key, title or usable
    // name wins; if none has one, the result is "a control".
    for (const QQuickItem* item = ring->parentItem(); item; item = item->parentItem()) {
        const QString key = item->property("focusKey").toString();
        if (!key.isEmpty())
            return key;
        const QString title = item->property("title").toString();
        if (!title.isEmpty())
            return title;
        // An ancestor named "focusStop" is passed over, and the search goes on to the items above
        // it.
        if (!item->objectName().isEmpty() && item->objectName() != QLatin1String("focusStop"))
            return item->objectName();
    }
    return QStringLiteral("a control");
}

} // namespace

std::vector<QQuickItem*> shownRings(QQuickItem* root)
{
    return itemsWhere(root, [](QQuickItem* item) {
        return item->objectName() == QLatin1String("focusRing") && isShown(item);
    });
}

QStringList ringCuts(const QQuickItem* ring)
{
    QStringList cuts;
    const QRectF box = sceneBox(ring);
    // A box counts as reaching past a limit only when it is more than half a pixel outside it. A
    // ring edge at x = -0.4 is not a cut, but one at -0.6 is.
    const auto reaches = [&](const QRectF& limit) { return !limit.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box); };
    // Only ancestors that clip are checked; one without clip can be smaller than the ring without
    // hiding any of it.
    for (const QQuickItem* above = ring->parentItem(); above; above = above->parentItem()) {
        if (above->clip() && reaches(sceneBox(above)))
            cuts << named(above);
    }
    // The window's rectangle is in the same logical units as the scene boxes, not in device
    // pixels.
    if (ring->window() && reaches(QRectF(QPointF(0, 0), ring->window()->size())))
        cuts << QStringLiteral("the window");
    return cuts;
}

RingContrast measureRing(QQuickItem* ring)
{
    RingContrast result;
    // A null ring or one outside any window keeps ratio 1.0, with the reason in where.
    QQuickWindow* window = ring ? ring->window() : nullptr;
    if (!window) {
        result.where = QStringLiteral("no window");
        return result;
    }
    const QImage with = opaqueGrab(window);
    const double opacity = ring->opacity();
    // The second grab renders the scene again with the ring invisible. Restoring the opacity
    // afterwards leaves the item as it was found.
    ring->setOpacity(0.0);
    const QImage without = opaqueGrab(window);
    ring->setOpacity(opacity);
    if (with.isNull() || with.size() != without.size()) {
        result.where = QStringLiteral("the window could not be grabbed");
        return result;
    }

    // Scene boxes are in logical units while the grab is in device pixels, so every length is
    // scaled. With a ratio of 2, a box at x 10..110 becomes pixels 20..220.
    const double scale = with.devicePixelRatio();
    const QRectF box = sceneBox(ring);
    const QRectF pixels(box.topLeft() * scale, box.size() * scale);
    // The corners are left out of the scan: radius 4 and outset 2 at scale 2 leave 12 pixels
    // unscanned at each end of a side.
    const double corner = (ring->property("radius").toDouble() + ring->property("outset").toDouble()) * scale;
    const double thickness = ring->property("thickness").toDouble() * scale;

    const auto changeAt = [&](int x, int y) {
        // A pixel outside the grab counts as no change (1.0), so a stretch that runs off the
        // window counts as invisible.
        if (!with.rect().contains(x, y))
            return 1.0;
        return Theme::contrastRatio(QColor::fromRgb(with.pixel(x, y)), QColor::fromRgb(without.pixel(x, y)));
    };
    std::optional<double> worst;
    // One side: every pixel position along its straight stretch [from, to), each crossed
    // over the ring's width between the two edges, with a pixel of slack beyond either.
    const auto side = [&](const char* name, bool horizontal, double from, double to, double edgeA, double edgeB) {
        // For the top of a 20..220 × 20..100 box with a 12-pixel corner and a 4-pixel thickness,
        // columns 32 to 207 are scanned, each over rows 19 to 24, one pixel of slack past both
        // edges.
        const int first = static_cast<int>(std::ceil(from));
        const int last = static_cast<int>(std::floor(to)) - 1;
        const int low = static_cast<int>(std::floor(std::min(edgeA, edgeB))) - 1;
        const int high = static_cast<int>(std::ceil(std::max(edgeA, edgeB)));
        for (int along = first; along <= last; ++along) {
            double best = 1.0;
            for (int depth = low; depth <= high; ++depth)
                best = std::max(best, horizontal ? changeAt(along, depth) : changeAt(depth, along));
            // A strict comparison keeps the first position among equally weak ones, in the order
            // top, bottom, left, right.
            if (!worst || best < *worst) {
                worst = best;
                result.where = QStringLiteral("%1 at %2 = %3")
                                   .arg(QLatin1String(name), horizontal ? QStringLiteral("x") : QStringLiteral("y"))
                                   .arg(along);
            }
        }
    };
    side("top", true, pixels.left() + corner, pixels.right() - corner, pixels.top(), pixels.top() + thickness);
    side("bottom", true, pixels.left() + corner, pixels.right() - corner, pixels.bottom() - thickness,
         pixels.bottom());
    side("left", false, pixels.top() + corner, pixels.bottom() - corner, pixels.left(), pixels.left() + thickness);
    side("right", false, pixels.top() + corner, pixels.bottom() - corner, pixels.right() - thickness,
         pixels.right());
    // This happens when the corners use up the whole length of every side, so no column or row is
    // scanned.
    if (!worst) {
        result.where = QStringLiteral("no straight stretch to measure");
        return result;
    }
    result.ratio = *worst;
    return result;
}

QStringList auditRings(QQuickItem* root)
{
    QStringList findings;
    if (!root || !root->window())
        return findings;
    for (QQuickItem* ring : shownRings(root)) {
        const QStringList cuts = ringCuts(ring);
        if (!cuts.isEmpty())
            findings << QStringLiteral("the ring of %1 is cut by %2").arg(ownerOf(ring), cuts.join(QStringLiteral(", ")));
        const RingContrast contrast = measureRing(ring);
        // A ring that could not be measured keeps ratio 1.0, so whenever the theme's minimum
        // exceeds 1 it is reported with the reason in place of a position.
        if (contrast.ratio < Theme::minimumRingContrast)
            findings << QStringLiteral("the ring of %1 stands out %2:1 (%3)")
                            .arg(ownerOf(ring))
                            .arg(contrast.ratio, 0, 'f', 2)
                            .arg(contrast.where);
    }
    return findings;
}

} // namespace testing_support
