#include "screens/Theme.h"

#include <QGuiApplication>
#include <QHash>

namespace screens {
namespace {

// The light-appearance values of the desktop's system colours.
const QHash<QString, QColor>& colors()
{
    static const QHash<QString, QColor> table = {
        {QStringLiteral("blue"), QColor(0, 122, 255)},
        {QStringLiteral("green"), QColor(40, 205, 65)},
        {QStringLiteral("orange"), QColor(255, 149, 0)},
        {QStringLiteral("purple"), QColor(175, 82, 222)},
        {QStringLiteral("yellow"), QColor(255, 204, 0)},
        {QStringLiteral("indigo"), QColor(88, 86, 214)},
        {QStringLiteral("red"), QColor(255, 59, 48)},
        {QStringLiteral("pink"), QColor(255, 45, 85)},
        {QStringLiteral("gray"), QColor(142, 142, 147)},
        {QStringLiteral("white"), QColor(255, 255, 255)},
        {QStringLiteral("black"), QColor(0, 0, 0)},
        {QStringLiteral("primary"), QColor(0, 0, 0, 217)},
        {QStringLiteral("secondary"), QColor(0, 0, 0, 128)},
        {QStringLiteral("windowBackground"), QColor(236, 236, 236)},
        {QStringLiteral("controlBackground"), QColor(255, 255, 255)},
        {QStringLiteral("separator"), QColor(0, 0, 0, 26)},
    };
    return table;
}

struct TextStyle {
    int pixelSize;
    QFont::Weight weight;
};

// Sizes of the desktop's text styles, in points (one point is one logical pixel).
const QHash<QString, TextStyle>& styles()
{
    static const QHash<QString, TextStyle> table = {
        {QStringLiteral("largeTitle"), {26, QFont::Normal}},
        {QStringLiteral("title"), {22, QFont::Normal}},
        {QStringLiteral("title2"), {17, QFont::Normal}},
        {QStringLiteral("title3"), {15, QFont::Normal}},
        {QStringLiteral("headline"), {13, QFont::Bold}},
        {QStringLiteral("subheadline"), {11, QFont::Normal}},
        {QStringLiteral("body"), {13, QFont::Normal}},
        {QStringLiteral("callout"), {12, QFont::Normal}},
        {QStringLiteral("caption"), {10, QFont::Normal}},
        {QStringLiteral("caption2"), {10, QFont::Normal}},
        // Large figures of the recap screens.
        {QStringLiteral("heroTitle"), {32, QFont::Bold}},
        {QStringLiteral("heroNumber"), {48, QFont::Bold}},
        {QStringLiteral("statNumber"), {36, QFont::Bold}},
        {QStringLiteral("medal"), {40, QFont::Normal}},
    };
    return table;
}

QFont::Weight weightNamed(const QString& weight, QFont::Weight fallback)
{
    if (weight == QLatin1String("bold"))
        return QFont::Bold;
    if (weight == QLatin1String("semibold"))
        return QFont::DemiBold;
    if (weight == QLatin1String("medium"))
        return QFont::Medium;
    return fallback;
}

} // namespace

Theme::Theme(QObject* parent) : QObject(parent) {}

QColor Theme::color(const QString& name, double opacity)
{
    QColor base = colors().value(name, colors().value(QStringLiteral("primary")));
    base.setAlphaF(base.alphaF() * opacity);
    return base;
}

QFont Theme::font(const QString& style, const QString& weight)
{
    const TextStyle textStyle = styles().value(style, styles().value(QStringLiteral("body")));
    QFont result;
    result.setFamilies(fontFamilies());
    result.setPixelSize(textStyle.pixelSize);
    result.setWeight(weightNamed(weight, textStyle.weight));
    return result;
}

QFont Theme::emojiFont(const QString& style)
{
    QFont result = font(style);
    const QString emojiFamily = QStringLiteral("Noto Color Emoji");
    QStringList families = fontFamilies();
    families.removeAll(emojiFamily);
    families.prepend(emojiFamily);
    result.setFamilies(families);
    return result;
}

QFont Theme::systemFont(double pointSize)
{
    QFont result;
    result.setFamilies(fontFamilies());
    result.setPixelSize(static_cast<int>(pointSize));
    return result;
}

QStringList Theme::fontFamilies()
{
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")};
}

void Theme::installApplicationFont()
{
    QGuiApplication::setFont(font(QStringLiteral("body")));
}

} // namespace screens
