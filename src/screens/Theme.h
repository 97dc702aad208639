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
    // "statNumber" and "medal"), optionally at a weight ("bold", "semibold", "medium").
    Q_INVOKABLE static QFont font(const QString& style, const QString& weight = QString());
    // A text style for emoji: the colour emoji font first, so that characters the text
    // font also draws in black and white ("❤️", "😂") come out in colour.
    Q_INVOKABLE static QFont emojiFont(const QString& style);
    // The system font at a point size, for icons drawn as text.
    Q_INVOKABLE static QFont systemFont(double pointSize);

    // Font families in fallback order: text first, then the colour emoji font.
    static QStringList fontFamilies();
    // Makes the body style the application's default font, so that any text, emoji
    // included, renders with the families above.
    static void installApplicationFont();
};

} // namespace screens
