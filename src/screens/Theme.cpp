/*
 * Turns the colour and text-style names the screens use into QColor and QFont values, and
 * registers filtered text faces so that emoji fall back to the colour emoji font. Lookups go
 * through two static tables, and each falls back to a default entry for unknown names. The
 * contrast helpers follow the WCAG relative luminance and contrast ratio, and darkenedUntil uses
 * them to lower a colour's lightness until it passes a threshold. A static flag set by
 * installApplicationFont decides which text family fontFamilies names, so fonts built before that
 * call name the unfiltered UI font.
 */
#include "screens/Theme.h"

#include "screens/TextFace.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>

#include <algorithm>
#include <cmath>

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
        {QStringLiteral("cyan"), QColor(85, 190, 240)},
        {QStringLiteral("gray"), QColor(142, 142, 147)},
        {QStringLiteral("white"), QColor(255, 255, 255)},
        {QStringLiteral("black"), QColor(0, 0, 0)},
        {QStringLiteral("primary"), QColor(0, 0, 0, 217)},
        // Dark enough for 4.5:1 on the page, on white cards and on the tints behind text.
        {QStringLiteral("secondary"), QColor(0, 0, 0, 148)},
        {QStringLiteral("windowBackground"), QColor(236, 236, 236)},
        {QStringLiteral("controlBackground"), QColor(255, 255, 255)},
        {QStringLiteral("separator"), QColor(0, 0, 0, 26)},
    };
    return table;
}

// One text style: its pixel size, and the weight used when no weight name is given.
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
        {QStringLiteral("subheadline"), {12, QFont::Normal}},
        {QStringLiteral("body"), {13, QFont::Normal}},
        {QStringLiteral("callout"), {12, QFont::Normal}},
        {QStringLiteral("footnote"), {11, QFont::Normal}},
        {QStringLiteral("caption"), {11, QFont::Normal}},
        {QStringLiteral("caption2"), {11, QFont::Normal}},
        // Large figures of the recap screens.
        {QStringLiteral("heroTitle"), {32, QFont::Bold}},
        {QStringLiteral("heroNumber"), {48, QFont::Bold}},
        {QStringLiteral("statNumber"), {36, QFont::Bold}},
        {QStringLiteral("medal"), {40, QFont::Normal}},
        {QStringLiteral("summaryTitle"), {28, QFont::Bold}},
        {QStringLiteral("summaryTotal"), {52, QFont::Bold}},
        {QStringLiteral("pillNumber"), {24, QFont::Bold}},
        {QStringLiteral("tileEmoji"), {36, QFont::Normal}},
    };
    return table;
}

// Only the three names tested here map to weights; an empty or unknown name keeps the style's own
// weight.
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

// Rounds to the nearest pixel and raises anything smaller to minimumTextSize: 9.6 → 10 → 11, while
// 14.4 → 14.
int legiblePixelSize(double size)
{
    return std::max(Theme::minimumTextSize, static_cast<int>(std::lround(size)));
}

// Used by the size-based font getters; Theme::font sets the table's sizes directly, and all of
// them are already at least 11.
QFont fontOf(const QStringList& families, double pixelSize)
{
    QFont result;
    result.setFamilies(families);
    result.setPixelSize(legiblePixelSize(pixelSize));
    return result;
}

// WCAG relative luminance of the sRGB channels; alpha is ignored, so a translucent colour is
// judged as if opaque.
double relativeLuminance(const QColor& color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// `base` made opaque and darkened, keeping its hue and saturation, until `legible`
// accepts it; a colour it already accepts stays as it is.
template <typename Legible>
QColor darkenedUntil(const QColor& base, Legible legible)
{
    QColor result = base;
    // Alpha is dropped first so that the contrast tests judge the colour as it would be drawn,
    // solid.
    result.setAlphaF(1);
    if (legible(result))
        return result;
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    result.getHslF(&hue, &saturation, &lightness);
    // Lightness falls by 0.005 a step, so there are at most about 200 steps even from white; if
    // nothing passes, the last near-black try is returned.
    for (float darker = lightness; darker > 0; darker -= 0.005f) {
        result = QColor::fromHslF(hue, saturation, darker);
        if (legible(result))
            break;
    }
    return result;
}

// The page colour under a tenth of black: darker than any page, card or tint that text
// and symbols sit on.
QColor darkestBehindText()
{
    // Each channel becomes 0.9 of the page grey: 236 × 0.9 ≈ 212.
    return Theme::blend(colors().value(QStringLiteral("black")), 0.1, colors().value(QStringLiteral("windowBackground")));
}

// Inter's weights that the text styles use.
constexpr QFont::Weight kTextWeights[] = {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold};

// Shared flag, set by installApplicationFont and read by textFamily on every call.
bool& textFacesInstalled()
{
    static bool installed = false;
    return installed;
}

} // namespace

Theme::Theme(QObject* parent) : QObject(parent) {}

QColor Theme::color(const QString& name, double opacity)
{
    // An unknown name takes the primary colour; opacity multiplies the stored alpha, so
    // "secondary" at 0.5 ends near 74 of 255.
    QColor base = colors().value(name, colors().value(QStringLiteral("primary")));
    base.setAlphaF(base.alphaF() * opacity);
    return base;
}

QFont Theme::font(const QString& style, const QString& weight)
{
    // Unknown style names fall back to body: 13 px at normal weight.
    const TextStyle textStyle = styles().value(style, styles().value(QStringLiteral("body")));
    QFont result;
    result.setFamilies(fontFamilies());
    result.setPixelSize(textStyle.pixelSize);
    result.setWeight(weightNamed(weight, textStyle.weight));
    return result;
}

QFont Theme::emojiFont(const QString& style)
{
    // The text faces leave every emoji-capable character to the colour emoji font, so
    // the text style itself draws emoji in colour; putting the emoji font first would
    // take spaces and digits from it too.
    return font(style);
}

int Theme::textSize(const QString& style)
{
    // Uses the same body fallback as font(), so a symbol beside an unknown style is sized 13.
    return styles().value(style, styles().value(QStringLiteral("body"))).pixelSize;
}

QFont Theme::systemFont(double pointSize)
{
    return fontOf(fontFamilies(), pointSize);
}

QFont Theme::symbolFont(double pixelSize)
{
    // Symbol glyphs come first so that they are not taken from the text face; emoji the symbol
    // font lacks still come from the colour emoji font.
    return fontOf({symbolFamily(), emojiFamily()}, pixelSize);
}

QFont Theme::emojiFontAt(double pixelSize)
{
    return fontOf({emojiFamily()}, pixelSize);
}

QColor Theme::fillColor(const QString& name, double textOpacity)
{
    const QColor white = colors().value(QStringLiteral("white"));
    return darkenedUntil(color(name), [&](const QColor& fill) {
        // White text at textOpacity is blended over the candidate fill first, so a dimmer label
        // forces a darker fill.
        return contrastRatio(blend(white, textOpacity, fill), fill) >= minimumTextContrast;
    });
}

QColor Theme::textColor(const QString& name)
{
    return darkenedUntil(color(name), [](const QColor& text) {
        // Tested against the darkest background any text sits on, so the result also passes on
        // every lighter one.
        return contrastRatio(text, darkestBehindText()) >= minimumTextContrast;
    });
}

QColor Theme::symbolColor(const QString& name)
{
    return darkenedUntil(color(name), [](const QColor& symbol) {
        // The search is the same as textColor's but with the lower 3:1 threshold, so it stops no
        // later and the result is never darker than textColor's.
        return contrastRatio(symbol, darkestBehindText()) >= minimumSymbolContrast;
    });
}

QColor Theme::focusRingColor()
{
    // Every Tab stop draws a ring: found once, not once per ring.
    static const QColor ring = textColor(QStringLiteral("blue"));
    return ring;
}

QColor Theme::focusRingEdgeColor()
{
    return color(QStringLiteral("white"));
}

QColor Theme::blend(const QColor& top, double opacity, const QColor& bottom)
{
    // Alpha of both colours is ignored and the result is opaque; white at 0.5 over black gives 0.5
    // in every channel.
    const auto mix = [&](double a, double b) { return a * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

double Theme::contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Adding 0.05 to both luminances keeps the ratio finite: white on black gives 1.05 / 0.05 =
    // 21, and identical colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QString Theme::textFamily()
{
    // The UI font's own faces draw emoji-capable characters as black text; ours leave
    // them to the colour emoji font.
    return textFacesInstalled() ? QStringLiteral("Murmurex Text") : QStringLiteral("Inter");
}

QString Theme::emojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

QString Theme::symbolFamily()
{
    return QStringLiteral("DejaVu Sans");
}

QStringList Theme::fontFamilies()
{
    // QFont tries these families in order for each character the previous one lacks.
    return {textFamily(), emojiFamily(), symbolFamily()};
}

void Theme::installApplicationFont()
{
    // Faces are built only until one installation succeeds; after a failure, the next call tries
    // again.
    if (!textFacesInstalled()) {
        bool installed = false;
        for (QFont::Weight weight : kTextWeights) {
            QFont inter(QStringLiteral("Inter"));
            inter.setWeight(weight);
            inter.setPixelSize(13);
            // QRawFont::fromFont may resolve to a substitute family, which the check below skips
            // rather than renaming it.
            const QRawFont source = QRawFont::fromFont(inter);
            if (source.familyName() != QLatin1String("Inter"))
                continue;
            const QByteArray face = textOnlyFace(source, QStringLiteral("Murmurex Text"));
            if (!face.isEmpty() && QFontDatabase::addApplicationFontFromData(face) >= 0)
                installed = true;
        }
        // True if at least one weight was registered; it is set before the default font so that
        // textFamily already names the new family.
        textFacesInstalled() = installed;
    }
    QGuiApplication::setFont(font(QStringLiteral("body")));
}

} // namespace screens
