#include "QmlScene.h"

#include "ItemSearch.h"

#include <QAnimationDriver>
#include <QVariantAnimation>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <vector>

Q_IMPORT_QML_PLUGIN(Murmurex_ScreensPlugin)

namespace testing_support {

class QmlScene::SteppedAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return elapsed_; }
    void step(int milliseconds)
    {
        elapsed_ += milliseconds;
        advance();
    }

protected:
    // Qt stops the driver while no animation runs and counts from the restart; a count
    // kept across a stop would throw the next animation forward by all of it.
    void start() override
    {
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 elapsed_ = 0;
};

QmlScene::QmlScene() : driver_(std::make_unique<SteppedAnimationDriver>()), clockKeeper_(std::make_unique<QVariantAnimation>())
{
    driver_->install();
    // Qt's animation clock idles, and falls back on the wall clock, while no animation
    // or only pauses run; one endless animation keeps every animation on virtual time.
    clockKeeper_->setStartValue(0.0);
    clockKeeper_->setEndValue(1.0);
    clockKeeper_->setDuration(1000);
    clockKeeper_->setLoopCount(-1);
    clockKeeper_->start();
}

QmlScene::~QmlScene()
{
    clockKeeper_->stop();
    view_.reset();
    driver_->uninstall();
}

bool QmlScene::load(const QString& type, const QVariantMap& properties, QSize size)
{
    view_ = std::make_unique<QQuickView>();
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    view_->setColor(QColor(236, 236, 236));
    view_->resize(size);
    view_->setInitialProperties(properties);
    view_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Murmurex/Screens/%1.qml").arg(type)));
    if (view_->status() != QQuickView::Ready) {
        for (const QQmlError& error : view_->errors())
            qWarning("%s", qPrintable(error.toString()));
        return false;
    }
    view_->show();
    settle(0);
    return true;
}

bool QmlScene::loadDocument(const QByteArray& document, const QVariantMap& properties, QSize size)
{
    view_ = std::make_unique<QQuickView>();
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    view_->setColor(QColor(236, 236, 236));
    view_->resize(size);
    const QUrl url(QStringLiteral("qrc:/qt/qml/Murmurex/Screens/TestDocument.qml"));
    // Parented to the view, so that it outlives the objects it made.
    auto* component = new QQmlComponent(view_->engine(), view_.get());
    component->setData(document, url);
    QObject* object = component->isReady() ? component->createWithInitialProperties(properties) : nullptr;
    if (!object) {
        for (const QQmlError& error : component->errors())
            qWarning("%s", qPrintable(error.toString()));
        return false;
    }
    view_->setContent(url, component, object);
    view_->show();
    settle(0);
    return true;
}

QQuickItem* QmlScene::root() const
{
    return view_ ? view_->rootObject() : nullptr;
}

void QmlScene::settle(int milliseconds)
{
    constexpr int kFrame = 16;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (int passed = 0; passed < milliseconds; passed += kFrame) {
        driver_->step(kFrame);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Rendering a frame lays out what changed (layouts settle when a frame is made), so
    // positions are current even when no frame was due. A layout that reacts to what the
    // first frame laid out asks for one more.
    if (view_) {
        view_->grabWindow();
        view_->grabWindow();
    }
}

QImage QmlScene::grab()
{
    return view_ ? view_->grabWindow() : QImage();
}

bool QmlScene::save(const QString& path)
{
    return grab().save(path, "PNG");
}

namespace {

void collectTexts(QQuickItem* item, std::vector<std::pair<QPointF, QString>>& found)
{
    if (!isShown(item))
        return;
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty())
            found.emplace_back(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)), text);
    }
    for (QQuickItem* child : item->childItems())
        collectTexts(child, found);
}

} // namespace

QQuickItem* QmlScene::findText(const QString& text) const
{
    return firstItemWhere(root(), [&](QQuickItem* item) {
        return item->inherits("QQuickText") && item->property("text").toString() == text && isShown(item);
    });
}

void QmlScene::click(QQuickItem* item)
{
    if (!item || !view_)
        return;
    const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view_.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QmlScene::press(int key, Qt::KeyboardModifiers modifiers)
{
    if (!view_)
        return;
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(view_.get(), &down);
    QCoreApplication::sendEvent(view_.get(), &up);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QQuickItem* QmlScene::focusItem() const
{
    return view_ ? view_->activeFocusItem() : nullptr;
}

QStringList QmlScene::visibleTexts() const
{
    std::vector<std::pair<QPointF, QString>> found;
    if (root())
        collectTexts(root(), found);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Rows by their middle, so that an icon and its text count as one row.
        if (std::abs(a.first.y() - b.first.y()) > 4)
            return a.first.y() < b.first.y();
        return a.first.x() < b.first.x();
    });
    QStringList texts;
    for (const auto& entry : found)
        texts << entry.second;
    return texts;
}

QStringList visibleTextsUnder(QQuickItem* item)
{
    QStringList texts;
    if (!item->isVisible())
        return texts;
    if (item->inherits("QQuickText"))
        texts << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        texts << visibleTextsUnder(child);
    return texts;
}

} // namespace testing_support
