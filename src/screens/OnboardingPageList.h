#pragma once

#include "screens/OnboardingStep.h"

#include <QAbstractListModel>

#include <vector>

namespace screens {

// The onboarding pages with where each stands relative to the current one: its
// opacity and slide offset, and the colour of its progress capsule. Rows never change;
// moving to another page updates them in place, so the views animate.
class OnboardingPageList final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        GlyphRole,
        GlyphIsEmojiRole,
        ColorRole,
        IsPermissionStepRole,
        IsContactsStepRole,
        IsCurrentRole,
        PageOpacityRole,
        PageOffsetRole,
        CapsuleColorRole,
        CapsuleOpacityRole,
    };

    explicit OnboardingPageList(std::vector<OnboardingStep> steps, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<OnboardingStep>& steps() const { return steps_; }
    void setCurrentStep(int step);

    // Pages before the current one wait to its left, pages after it to its right.
    static constexpr double kSlideOffset = 50;

private:
    std::vector<OnboardingStep> steps_;
    int currentStep_ = 0;
};

} // namespace screens
