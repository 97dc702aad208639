#pragma once

namespace screens {

// The share of a list's bar track that a row fills: value over the list's largest value,
// kept within [0, 1]; nothing (0) when there is no largest value to measure against.
double barRatio(double value, double largest);

} // namespace screens
