#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace screens {

// The system colours and text styles the screens name, in one place. Models name a
// colour ("blue", "secondary") and a style ("headline"); views ask the theme for them.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Theme(QObject* parent = nullptr);

    // A named system colour at the given opacity; unknown names are the label colour.
    Q_INVOKABLE static QColor color(const QString& name, double opacity = 1.0);
    // A named text style ("title", "title2", "title3", "headline", "subheadline",
    // "body", "caption", "caption2"; the recap screens' large "heroTitle", "heroNumber",
    // "statNumber", "medal", "summaryTitle", "summaryTotal", "pillNumber" and "tileEmoji"),
    // optionally at a weight ("bold", "semibold", "medium").
    Q_INVOKABLE static QFont font(const QString& style, const QString& weight = QString());
    // A text style for emoji; every text style draws emoji-capable characters ("❤️",
    // "‼️") from the colour emoji font, so this is the style itself.
    Q_INVOKABLE static QFont emojiFont(const QString& style);
    // The pixel size of a text style, for a symbol that stands beside text of that style.
    Q_INVOKABLE static int textSize(const QString& style);
    // The system font at a point size, for icons drawn as text.
    Q_INVOKABLE static QFont systemFont(double pointSize);
    // The one font and style of monochrome symbol glyphs (they take the colour of their
    // Text); a glyph that is an emoji still comes from the colour emoji font.
    Q_INVOKABLE static QFont symbolFont(double pixelSize);
    // The colour emoji font alone at a pixel size, for an icon that is an emoji.
    Q_INVOKABLE static QFont emojiFontAt(double pixelSize);

    // A named colour as the solid fill behind text: darkened (hue and saturation kept)
    // until white text at `textOpacity` reads at the minimum contrast on it.
    Q_INVOKABLE static QColor fillColor(const QString& name, double textOpacity = 1.0);
    // A named colour for words (a link, a name, a status line) drawn straight on the page,
    // a card or a tint: darkened (hue and saturation kept) until it reads at the minimum
    // contrast on the darkest of them. Numbers and bars keep the named colour itself.
    Q_INVOKABLE static QColor textColor(const QString& name);
    // The same for a lone monochrome symbol (an icon drawn as a glyph), which needs less.
    Q_INVOKABLE static QColor symbolColor(const QString& name);
    // The two tones of a focus ring. The dark line is the blue of a link (textColor("blue")):
    // it reaches the text minimum on the darkest page, card, tint or chosen row, a margin
    // over the ring's own minimum that also covers hover and press shades. The light lines along
    // both its sides stand out from dark fills (the orange banner, filled buttons), where
    // the dark line would not.
    Q_INVOKABLE static QColor focusRingColor();
    Q_INVOKABLE static QColor focusRingEdgeColor();
    // `top` drawn at `opacity` over the opaque `bottom`: the colour that shows.
    static QColor blend(const QColor& top, double opacity, const QColor& bottom);
    // The contrast ratio of two opaque colours, from 1 to 21.
    Q_INVOKABLE static double contrastRatio(const QColor& first, const QColor& second);

    // No text is drawn smaller than this, in pixels.
    static constexpr int minimumTextSize = 11;
    // What text must reach against whatever is drawn behind it.
    static constexpr double minimumTextContrast = 4.5;
    // What a lone symbol must reach against whatever is drawn behind it.
    static constexpr double minimumSymbolContrast = 3.0;
    // What a focus ring must reach against whatever is drawn around it.
    static constexpr double minimumRingContrast = 3.0;
    // The families of the three kinds of glyph.
    static QString textFamily();
    static QString emojiFamily();
    static QString symbolFamily();

    // Text families in fallback order: the UI font, the colour emoji font, then one
    // font for the symbols neither has.
    static QStringList fontFamilies();
    // Registers the UI font's text faces and makes the body style the application's
    // default font, so that any text, emoji included, renders with the families above.
    static void installApplicationFont();
};

} // namespace screens
