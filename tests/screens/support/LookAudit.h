#pragma once

#include <QStringList>

class QQuickItem;

namespace testing_support {

// What a finished screen must not show, read from its item tree and from what the window
// draws; each finding names the text or control and what is wrong with it. Empty lists
// mean a clean screen.
struct LookFindings {
    // Text drawn smaller than the theme's minimum size.
    QStringList smallText;
    // Text (or a lone symbol) that does not stand out enough from the pixels drawn behind
    // it, whether page, card, tint or fill: text needs 4.5:1, a lone symbol 3:1. Numbers
    // marked as accent numbers keep their named colour, and disabled controls are exempt.
    QStringList lowContrast;
    // Something to click that is smaller than 24 × 24.
    QStringList smallTargets;
    // Text that reaches past the window's edge (text in a scrolling view is exempt).
    QStringList clipped;

    bool clean() const { return smallText.isEmpty() && lowContrast.isEmpty() && smallTargets.isEmpty() && clipped.isEmpty(); }
    QString describe() const;
};

// The property a Text sets to true when it is a number or figure drawn in an accent
// colour the screens name; the contrast check leaves it alone.
inline constexpr const char* kAccentNumberProperty = "accentNumber";

// Renders the window of `root` twice (with its texts and without) to find what lies
// behind each text.
LookFindings auditLook(QQuickItem* root);

} // namespace testing_support
