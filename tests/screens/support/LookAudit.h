#pragma once

#include <QStringList>

class QQuickItem;

namespace testing_support {

// What a finished screen must not show, read from its item tree; each finding names the
// text or control and what is wrong with it. Empty lists mean a clean screen.
struct LookFindings {
    // Text drawn smaller than the theme's minimum size.
    QStringList smallText;
    // Text (or a symbol) on a solid fill that does not stand out enough from it: text
    // needs 4.5:1, a lone symbol 3:1. Page backgrounds and tints are not solid fills;
    // disabled controls are exempt.
    QStringList lowContrast;
    // Something to click that is smaller than 24 × 24.
    QStringList smallTargets;
    // Text that reaches past the window's edge (text in a scrolling view is exempt).
    QStringList clipped;

    bool clean() const { return smallText.isEmpty() && lowContrast.isEmpty() && smallTargets.isEmpty() && clipped.isEmpty(); }
    QString describe() const;
};

LookFindings auditLook(QQuickItem* root);

} // namespace testing_support
