#pragma once

#include "QtPrinters.h"
#include "QtTestSetup.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QQuickItem;
class QQuickView;
class QVariantAnimation;

namespace testing_support {

// One view of the screens' QML module, shown offscreen, for tests and screenshots.
// Animations run on virtual time: settle() moves them along without waiting.
class QmlScene {
public:
    QmlScene();
    ~QmlScene();
    QmlScene(const QmlScene&) = delete;
    QmlScene& operator=(const QmlScene&) = delete;

    // Shows the module's type (e.g. "LoadingView") with its required properties.
    // Returns false, with the reasons as Qt warnings, when it does not load.
    bool load(const QString& type, const QVariantMap& properties, QSize size);
    // Shows a QML file, which may import the screens' module.
    bool loadUrl(const QUrl& source, const QVariantMap& properties, QSize size);
    QQuickItem* root() const;

    // Runs the event loop and the animations for the given span of virtual time.
    void settle(int milliseconds = 1000);
    QImage grab();
    // Writes a PNG; returns false when it cannot be written.
    bool save(const QString& path);

    // The texts of every visible Text item, top to bottom.
    QStringList visibleTexts() const;
    // The first visible Text item that shows exactly this text; null when there is none.
    QQuickItem* findText(const QString& text) const;
    // A left-button click in the middle of the item, through the window as a user's.
    void click(QQuickItem* item);

private:
    class SteppedAnimationDriver;
    std::unique_ptr<SteppedAnimationDriver> driver_;
    std::unique_ptr<QVariantAnimation> clockKeeper_;
    std::unique_ptr<QQuickView> view_;
};

} // namespace testing_support
