/*
 * A fixed list model of the onboarding pages. Its position roles are computed on read from
 * currentStep_: the current page is opaque and centred, earlier pages sit kSlideOffset to the
 * left, later ones to the right, and capsules up to the current page are blue. setCurrentStep
 * changes only the index and reports those roles as changed for every row.
 */
#include "screens/OnboardingPageList.h"

#include "screens/SymbolTable.h"

namespace screens {

OnboardingPageList::OnboardingPageList(std::vector<OnboardingStep> steps, QObject* parent)
    : QAbstractListModel(parent), steps_(std::move(steps))
{
}

int OnboardingPageList::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so any valid parent gets zero rows.
    return parent.isValid() ? 0 : static_cast<int>(steps_.size());
}

QVariant OnboardingPageList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const OnboardingStep& step = steps_[static_cast<std::size_t>(row)];
    switch (role) {
    case TitleRole:
        return step.title;
    case DescriptionRole:
        return step.description;
    case GlyphRole:
        // The glyph text and its emoji flag both come from symbolGlyph of the step's icon name.
        return symbolGlyph(step.icon).text;
    case GlyphIsEmojiRole:
        return symbolGlyph(step.icon).isEmoji;
    case ColorRole:
        return step.color;
    case IsPermissionStepRole:
        return step.isPermissionStep;
    case IsContactsStepRole:
        return step.isContactsStep;
    case IsCurrentRole:
        return row == currentStep_;
    case PageOpacityRole:
        return row == currentStep_ ? 1.0 : 0.0;
    case PageOffsetRole:
        // With the current step at 2, row 0 gets -50, row 2 gets 0 and row 3 gets 50.
        return row == currentStep_ ? 0.0 : (row < currentStep_ ? -kSlideOffset : kSlideOffset);
    case CapsuleColorRole:
        // Capsules of pages reached so far, the current one included, are blue at full opacity;
        // later ones are gray at 0.3.
        return row <= currentStep_ ? QStringLiteral("blue") : QStringLiteral("gray");
    case CapsuleOpacityRole:
        return row <= currentStep_ ? 1.0 : 0.3;
    default:
        return {};
    }
}

QHash<int, QByteArray> OnboardingPageList::roleNames() const
{
    return {
        {TitleRole, "title"},
        {DescriptionRole, "description"},
        {GlyphRole, "glyph"},
        {GlyphIsEmojiRole, "glyphIsEmoji"},
        {ColorRole, "tint"},
        {IsPermissionStepRole, "isPermissionStep"},
        {IsContactsStepRole, "isContactsStep"},
        {IsCurrentRole, "isCurrent"},
        {PageOpacityRole, "pageOpacity"},
        {PageOffsetRole, "pageOffset"},
        {CapsuleColorRole, "capsuleColor"},
        {CapsuleOpacityRole, "capsuleOpacity"},
    };
}

void OnboardingPageList::setCurrentStep(int step)
{
    if (step == currentStep_)
        return;
    currentStep_ = step;
    // An empty list would ask for index(-1), so it emits nothing. Otherwise every row is reported,
    // since each row's position may change with the index.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1),
                         {IsCurrentRole, PageOpacityRole, PageOffsetRole, CapsuleColorRole, CapsuleOpacityRole});
}

} // namespace screens
