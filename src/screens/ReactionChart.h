#pragma once

#include "data/StatisticsRecords.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace screens {

// The named colour a reaction's bar is drawn in; a name outside the table is blue.
QString reactionColor(const QString& reactionName);

// One horizontal bar: a reaction type with its count.
struct ReactionBar {
    QString emoji;
    QString name;
    std::int64_t count = 0;
    QString annotation; // the count with the locale's grouping
    QString color;
    double length = 0; // fraction of the axis domain, 0 to 1

    bool operator==(const ReactionBar&) const = default;
};

struct AxisTick {
    std::int64_t value = 0;
    QString label;
    double position = 0; // fraction of the axis domain, 0 to 1

    bool operator==(const AxisTick&) const = default;
};

// The ticks of a count axis that starts at 0: whole-number steps of 1, 2 or 5 × 10^k, the
// smallest giving at most six ticks, up to the first tick at or above maxCount. The last
// tick is the end of the domain. Empty when maxCount is below 1.
std::vector<AxisTick> countAxisTicks(std::int64_t maxCount);

// A bar chart of one breakdown: a bar per reaction type that occurred, in type order.
struct ReactionChart {
    static constexpr int kRowHeight = 50;

    std::vector<ReactionBar> bars;
    std::vector<AxisTick> ticks;

    bool isEmpty() const { return bars.empty(); }
    // The whole chart, axis labels included.
    int frameHeight() const { return static_cast<int>(bars.size()) * kRowHeight; }

    static ReactionChart of(const data::ReactionBreakdown& breakdown);
    QVariantMap toVariant() const;

    bool operator==(const ReactionChart&) const = default;
};

} // namespace screens
