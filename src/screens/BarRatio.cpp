/*
 * Computes the clamped fill fraction of a bar.
 */
#include "screens/BarRatio.h"

#include <algorithm>
#include <cmath>

namespace screens {

double barRatio(double value, double largest)
{
    // The negated test also rejects NaN; 30 of 120 gives 0.25, 150 gives 1.
    if (!(largest > 0) || !std::isfinite(largest) || !std::isfinite(value))
        return 0.0;
    return std::clamp(value / largest, 0.0, 1.0);
}

} // namespace screens
