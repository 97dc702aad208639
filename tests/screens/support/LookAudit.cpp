#include "LookAudit.h"

#include "ItemSearch.h"
#include "WindowGrab.h"

#include "screens/Theme.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace testing_support {
namespace {

using screens::Theme;

constexpr double kMinimumTarget = 24.0;

// A lone symbol or emoji is a graphic; a lone letter or digit ("1" in a circle) is text.
bool isOneSymbol(const QString& text)
{
    if (text.isEmpty() || QChar::isLetterOrNumber(text.toUcs4().value(0)))
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count == 1;
}

// A text whose every glyph comes from the colour emoji font: its colour is the emoji's
// own, never the Text's.
bool drawnInEmojiColours(const QQuickItem* text)
{
    QTextLayout layout(text->property("text").toString(), text->property("font").value<QFont>());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return !runs.isEmpty() && std::all_of(runs.begin(), runs.end(), [](const QGlyphRun& run) {
        return run.rawFont().familyName() == Theme::emojiFamily();
    });
}

double pixelSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
}

QString named(const QQuickItem* item)
{
    const QString text = item->property("text").toString();
    return text.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : QLatin1Char('"') + text + QLatin1Char('"');
}

// A shown text whose contrast is measured against what the window draws behind it.
struct TextProbe {
    QQuickItem* item;
    // The opacity the text is drawn with: its own times that of every item above it.
    double opacity;
    // The part of the text's box that the window shows, in scene coordinates: cut by
    // the window and by every clipping item above it.
    QRectF visible;
};

double drawnOpacity(const QQuickItem* item)
{
    double opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

QRectF visiblePart(const QQuickItem* item, const QRectF& window)
{
    QRectF visible = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & window;
    for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->clip())
            visible &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    }
    return visible;
}

QRect pixelsOf(const QRectF& scene, const QImage& image)
{
    const double ratio = image.devicePixelRatio();
    const QRectF scaled(scene.topLeft() * ratio, scene.size() * ratio);
    return scaled.toAlignedRect() & image.rect();
}

// The lowest contrast of the text's colour, drawn over each pixel behind it, against
// that pixel. Only the pixels the text's glyphs cover count (those that change when the
// text is hidden); a text that changes none (drawn in the colour behind it) is measured
// over its whole visible box.
std::optional<double> worstContrast(const TextProbe& probe, const QImage& withText, const QImage& behind)
{
    const QRect box = pixelsOf(probe.visible, behind);
    if (box.isEmpty())
        return std::nullopt;
    const QColor textColor = probe.item->property("color").value<QColor>();
    const double opacity = probe.opacity * textColor.alphaF();
    const auto contrastOver = [&](QRgb pixel) {
        const QColor background = QColor::fromRgb(pixel);
        return Theme::contrastRatio(Theme::blend(textColor, opacity, background), background);
    };
    std::optional<double> worst;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* drawn = reinterpret_cast<const QRgb*>(withText.constScanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(behind.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            if (drawn[x] != under[x])
                worst = std::min(worst.value_or(21.0), contrastOver(under[x]));
        }
    }
    if (worst)
        return worst;
    if (probe.item->property("text").toString().trimmed().isEmpty())
        return std::nullopt;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* under = reinterpret_cast<const QRgb*>(behind.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x)
            worst = std::min(worst.value_or(21.0), contrastOver(under[x]));
    }
    return worst;
}

// Grabs the window as drawn, and again with every probed text hidden, then measures each
// text against the pixels that lay behind it.
void checkContrast(QQuickWindow* window, const std::vector<TextProbe>& probes, LookFindings& findings)
{
    if (probes.empty())
        return;
    const QImage withText = opaqueGrab(window);
    std::vector<double> opacities;
    opacities.reserve(probes.size());
    for (const TextProbe& probe : probes) {
        opacities.push_back(probe.item->opacity());
        probe.item->setOpacity(0.0);
    }
    const QImage behind = opaqueGrab(window);
    for (std::size_t i = 0; i < probes.size(); ++i)
        probes[i].item->setOpacity(opacities[i]);
    if (withText.isNull() || withText.size() != behind.size()) {
        findings.lowContrast << QStringLiteral("the window could not be grabbed, so no text was measured");
        return;
    }

    for (const TextProbe& probe : probes) {
        const auto ratio = worstContrast(probe, withText, behind);
        const QString content = probe.item->property("text").toString();
        const double needed = isOneSymbol(content) ? Theme::minimumSymbolContrast : Theme::minimumTextContrast;
        if (ratio && *ratio < needed) {
            const QColor color = probe.item->property("color").value<QColor>();
            findings.lowContrast << QStringLiteral("%1 in %2 at %3 opacity: %4:1")
                                        .arg(named(probe.item), color.name(QColor::HexArgb))
                                        .arg(probe.opacity, 0, 'f', 2)
                                        .arg(*ratio, 0, 'f', 2);
        }
    }
}

bool isAccentNumber(const QQuickItem* text)
{
    return text->property(kAccentNumberProperty).toBool();
}

void visit(QQuickItem* item, const QRectF& window, bool scrolls, std::vector<TextProbe>& probes,
           LookFindings& findings)
{
    if (!isShown(item))
        return;
    scrolls = scrolls || item->clip();
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
        const double size = pixelSize(item->property("font").value<QFont>());
        if (size < Theme::minimumTextSize)
            findings.smallText << QStringLiteral("%1 at %2 px").arg(named(item)).arg(size);
        if (item->isEnabled() && !isAccentNumber(item) && !drawnInEmojiColours(item))
            probes.push_back(TextProbe{item, drawnOpacity(item), visiblePart(item, window)});
        const QRectF bounds = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!scrolls && !window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(bounds))
            findings.clipped << QStringLiteral("%1 at (%2, %3) %4 × %5")
                                    .arg(named(item))
                                    .arg(bounds.x())
                                    .arg(bounds.y())
                                    .arg(bounds.width())
                                    .arg(bounds.height());
    }
    if (item->inherits("QQuickMouseArea") && item->isEnabled() &&
        (item->width() < kMinimumTarget || item->height() < kMinimumTarget)) {
        const QQuickItem* owner = item->parentItem();
        findings.smallTargets << QStringLiteral("%1 of %2: %3 × %4")
                                     .arg(QString::fromLatin1(item->metaObject()->className()),
                                          owner ? QString::fromLatin1(owner->metaObject()->className()) : QString())
                                     .arg(item->width())
                                     .arg(item->height());
    }
    for (QQuickItem* child : item->childItems())
        visit(child, window, scrolls, probes, findings);
}

} // namespace

QString LookFindings::describe() const
{
    QStringList lines;
    for (const QString& finding : smallText)
        lines << QStringLiteral("text below the minimum size: ") + finding;
    for (const QString& finding : lowContrast)
        lines << QStringLiteral("low contrast: ") + finding;
    for (const QString& finding : smallTargets)
        lines << QStringLiteral("small target: ") + finding;
    for (const QString& finding : clipped)
        lines << QStringLiteral("clipped: ") + finding;
    return lines.join(QLatin1Char('\n'));
}

LookFindings auditLook(QQuickItem* root)
{
    LookFindings findings;
    if (!root || !root->window())
        return findings;
    const QRectF window(QPointF(0, 0), root->window()->size());
    std::vector<TextProbe> probes;
    visit(root, window, false, probes, findings);
    checkContrast(root->window(), probes, findings);
    return findings;
}

} // namespace testing_support
