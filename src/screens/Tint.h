#pragma once

#include <QColor>
#include <QString>

namespace screens {

// A theme colour by name at an opacity: how the section models hand colours to the views.
struct Tint {
    QString color;
    double opacity = 1.0;

    QColor toColor() const;
    bool operator==(const Tint&) const = default;
};

} // namespace screens
