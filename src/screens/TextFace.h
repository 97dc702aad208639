#pragma once

#include <QByteArray>
#include <QString>

class QRawFont;

namespace screens {

// Characters that read as emoji in chat names and reactions ("❤️", "‼️", "☀️") but
// that the UI font also draws, in black, as text. Text runs fall back to the colour
// emoji font for these.
bool drawnAsEmoji(char32_t codePoint);

// The font file of `source` under the family name `family`, with every character that
// drawnAsEmoji() names left out of its character map; glyphs, metrics and layout
// tables stay as they are. Empty when `source` is not an OpenType font.
QByteArray textOnlyFace(const QRawFont& source, const QString& family);

} // namespace screens
