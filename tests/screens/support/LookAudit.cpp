#include "LookAudit.h"

#include "screens/Theme.h"

#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBoundaryFinder>

namespace testing_support {
namespace {

using screens::Theme;

constexpr double kMinimumSymbolContrast = 3.0;
constexpr double kMinimumTarget = 24.0;

bool shown(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0.0)
            return false;
    }
    return true;
}

bool isSolidFill(const QQuickItem* item)
{
    if (!item->inherits("QQuickRectangle"))
        return false;
    const QColor color = item->property("color").value<QColor>();
    return color.alpha() == 255;
}

bool isPageBackground(const QColor& color)
{
    return color.rgb() == Theme::color(QStringLiteral("windowBackground")).rgb() ||
           color.rgb() == Theme::color(QStringLiteral("controlBackground")).rgb();
}

bool isChromatic(const QColor& color)
{
    return color.hsvSaturationF() > 0.15f;
}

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

double pixelSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
}

QString named(const QQuickItem* item)
{
    const QString text = item->property("text").toString();
    return text.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : QLatin1Char('"') + text + QLatin1Char('"');
}

void checkContrast(const QQuickItem* text, LookFindings& findings)
{
    // The nearest solid fill behind the text, and the opacity the text is drawn with on it.
    double opacity = text->opacity();
    const QQuickItem* fill = nullptr;
    for (const QQuickItem* item = text->parentItem(); item; item = item->parentItem()) {
        if (isSolidFill(item)) {
            fill = item;
            break;
        }
        opacity *= item->opacity();
    }
    if (!fill)
        return;
    const QColor fillColor = fill->property("color").value<QColor>();
    // Text straight on the page is not on a fill, unless the page part sits on a
    // coloured strip (a white button on a banner).
    if (isPageBackground(fillColor)) {
        bool onColour = false;
        for (const QQuickItem* item = fill->parentItem(); item && !onColour; item = item->parentItem())
            onColour = isSolidFill(item) && isChromatic(item->property("color").value<QColor>());
        if (!onColour)
            return;
    }
    const QColor textColor = text->property("color").value<QColor>();
    const QColor drawn = Theme::blend(textColor, opacity * textColor.alphaF(), fillColor);
    const double ratio = Theme::contrastRatio(drawn, fillColor);
    const QString content = text->property("text").toString();
    const double needed = isOneSymbol(content) ? kMinimumSymbolContrast : Theme::minimumTextContrast;
    if (ratio < needed)
        findings.lowContrast << QStringLiteral("%1 %2 on %3: %4:1").arg(named(text), drawn.name(), fillColor.name())
                                    .arg(ratio, 0, 'f', 2);
}

void visit(QQuickItem* item, const QRectF& window, bool scrolls, LookFindings& findings)
{
    if (!shown(item))
        return;
    scrolls = scrolls || item->clip();
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
        const double size = pixelSize(item->property("font").value<QFont>());
        if (size < Theme::minimumTextSize)
            findings.smallText << QStringLiteral("%1 at %2 px").arg(named(item)).arg(size);
        if (item->isEnabled())
            checkContrast(item, findings);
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
        visit(child, window, scrolls, findings);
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
    visit(root, window, false, findings);
    return findings;
}

} // namespace testing_support
