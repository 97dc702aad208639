#pragma once

#include <QString>
#include <QStringList>

namespace screens {

// How a system symbol name is drawn here: a colour emoji (drawn as it is) or a
// monochrome glyph (tinted like the symbol it stands for).
struct SymbolGlyph {
    QString text;
    bool isEmoji = false;
};

// The one table from symbol names to what we draw for them; unknown names get a dot.
SymbolGlyph symbolGlyph(const QString& symbolName);
// Every name the table knows, in table order.
QStringList knownSymbolNames();

} // namespace screens
