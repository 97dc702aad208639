/*
 * Resolves a named tint through the theme's colour table.
 */
#include "screens/Tint.h"

#include "screens/Theme.h"

namespace screens {

QColor Tint::toColor() const
{
    return Theme::color(color, opacity);
}

} // namespace screens
