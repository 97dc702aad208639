#include "screens/SymbolTable.h"

#include <QHash>

namespace screens {
namespace {

struct Entry {
    const char* name;
    const char* text;
    bool isEmoji;
};

// Glyphs for symbols that are tinted or sit on coloured buttons; emoji where colour
// is the point. Every glyph is in DejaVu Sans, so none falls back to the emoji font.
constexpr Entry kEntries[] = {
    {"message.badge.fill", "💬", true},
    {"message.fill", "💬", true},
    {"lock.shield.fill", "🔐", true},
    {"gear", "⚙", false},
    {"person.crop.circle", "👤", true},
    {"person.crop.circle.badge.plus", "✚", false},
    {"person.crop.circle.badge.questionmark", "?", false},
    {"person.3.fill", "👥", true},
    {"arrow.up.forward.app", "↗", false},
    {"arrow.clockwise", "↻", false},
    // A full-height angle, the size of a desktop back chevron at the symbol size.
    {"chevron.left", "❮", false},
    {"checkmark.circle.fill", "✔", false},
    {"info.circle.fill", "ℹ", false},
    {"xmark", "✕", false},
    {"exclamationmark.triangle", "⚠", false},
    {"exclamationmark.triangle.fill", "⚠", false},
    {"chart.bar", "📊", true},
    {"chart.line.uptrend.xyaxis", "📈", true},
    {"hand.thumbsup", "👍", true},
    {"photo.fill", "🖼", true},
    {"star.fill", "★", false},
    {"clock", "◷", false},
    {"calendar", "📅", true},
};

const QHash<QString, SymbolGlyph>& table()
{
    static const QHash<QString, SymbolGlyph> symbols = [] {
        QHash<QString, SymbolGlyph> built;
        for (const Entry& entry : kEntries)
            built.insert(QString::fromUtf8(entry.name), SymbolGlyph{QString::fromUtf8(entry.text), entry.isEmoji});
        return built;
    }();
    return symbols;
}

} // namespace

QStringList knownSymbolNames()
{
    QStringList names;
    for (const Entry& entry : kEntries)
        names << QString::fromUtf8(entry.name);
    return names;
}

SymbolGlyph symbolGlyph(const QString& symbolName)
{
    const auto found = table().constFind(symbolName);
    if (found != table().constEnd())
        return *found;
    return SymbolGlyph{QStringLiteral("●"), false};
}

} // namespace screens
