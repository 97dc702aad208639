/*
 * Turns one reaction breakdown into the data of a horizontal bar chart, and that data into the map
 * QML reads. ReactionChart::of makes a bar for each reaction type that occurred and asks
 * countAxisTicks for an axis covering the largest count. It then scales each bar against the last
 * tick, so the bars and the ticks share one domain. toVariant flattens the bars and ticks into
 * lists, together with the chart's empty flag and frame height.
 */
#include "screens/ReactionChart.h"

#include "screens/FormatNumber.h"

#include <QHash>
#include <QVariantList>

#include <algorithm>
#include <limits>

namespace screens {

QString reactionColor(const QString& reactionName)
{
    static const QHash<QString, QString> colors = {
        {QStringLiteral("Loved"), QStringLiteral("red")},         {QStringLiteral("Liked"), QStringLiteral("blue")},
        {QStringLiteral("Disliked"), QStringLiteral("gray")},     {QStringLiteral("Laughed"), QStringLiteral("yellow")},
        {QStringLiteral("Emphasized"), QStringLiteral("orange")}, {QStringLiteral("Questioned"), QStringLiteral("purple")},
    };
    return colors.value(reactionName, QStringLiteral("blue"));
}

std::vector<AxisTick> countAxisTicks(std::int64_t maxCount)
{
    // A maximum below 1 has no axis, and ReactionChart::of then skips scaling the bars.
    if (maxCount < 1)
        return {};
    constexpr std::int64_t kMaxIntervals = 5; // six ticks, 0 included
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    // Near the top of the integer range no step fits; the axis then ends at the count.
    std::int64_t step = maxCount;
    std::int64_t intervals = 1;
    bool found = false;
    // Tries the steps 1, 2, 5, 10, 20, 50 and so on, and keeps the first one that reaches maxCount
    // in at most five intervals with a last tick that can still be represented. For maxCount 37,
    // steps 1, 2 and 5 need 37, 19 and 8 intervals; step 10 needs 4, giving ticks 0, 10, 20, 30
    // and 40.
    for (std::int64_t scale = 1; !found; scale *= 10) {
        for (const std::int64_t mantissa : {1, 2, 5}) {
            const std::int64_t candidate = mantissa * scale;
            // Division rounded up: the number of intervals needed for the last tick to reach
            // maxCount.
            const std::int64_t needed = maxCount / candidate + (maxCount % candidate != 0);
            if (needed <= kMaxIntervals && needed <= kLargest / candidate) {
                step = candidate;
                intervals = needed;
                found = true;
                break;
            }
        }
        // Stops before scale × 50, the largest candidate of the next round, could overflow.
        if (scale > kLargest / 50)
            break;
    }
    std::vector<AxisTick> ticks;
    for (std::int64_t i = 0; i <= intervals; ++i) {
        const std::int64_t value = i * step;
        // Positions run evenly from 0 to 1, so the last tick, at step × intervals, marks the end
        // of the domain.
        ticks.push_back({value, formatNumber(value), static_cast<double>(i) / static_cast<double>(intervals)});
    }
    return ticks;
}

ReactionChart ReactionChart::of(const data::ReactionBreakdown& breakdown)
{
    ReactionChart chart;
    std::int64_t largest = 0;
    for (const auto& reaction : breakdown.nonZeroReactions()) {
        const QString name = QString::fromStdString(reaction.name);
        chart.bars.push_back({QString::fromStdString(reaction.emoji), name, reaction.count,
                              formatNumber(reaction.count), reactionColor(name), 0});
        largest = std::max(largest, reaction.count);
    }
    chart.ticks = countAxisTicks(largest);
    // Ticks exist only when the largest count is at least 1, and the last tick is then at or above
    // it, so the domain is positive and no bar is longer than 1.
    if (!chart.ticks.empty()) {
        const double domain = static_cast<double>(chart.ticks.back().value);
        for (ReactionBar& bar : chart.bars)
            bar.length = static_cast<double>(bar.count) / domain;
    }
    return chart;
}

QVariantMap ReactionChart::toVariant() const
{
    QVariantList barList;
    for (const ReactionBar& bar : bars) {
        barList.append(QVariantMap{{QStringLiteral("emoji"), bar.emoji},
                                   {QStringLiteral("name"), bar.name},
                                   {QStringLiteral("annotation"), bar.annotation},
                                   {QStringLiteral("color"), bar.color},
                                   {QStringLiteral("length"), bar.length}});
    }
    QVariantList tickList;
    for (const AxisTick& tick : ticks)
        tickList.append(QVariantMap{{QStringLiteral("label"), tick.label}, {QStringLiteral("position"), tick.position}});
    // Raw counts stay out of the map; QML gets the formatted annotation and the length instead.
    return {{QStringLiteral("isEmpty"), isEmpty()},
            {QStringLiteral("bars"), barList},
            {QStringLiteral("ticks"), tickList},
            {QStringLiteral("frameHeight"), frameHeight()}};
}

} // namespace screens
