// The focus keeper on small scenes of its own: a page of Tab stops, one of which the
// test turns off and on again, beside a layer that is no part of the page.
#include "ItemSearch.h"
#include "QmlScene.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using testing_support::itemNamed;
using testing_support::QmlScene;
using testing_support::takeQtWarnings;

namespace {

// A page kept by a keeper, its stops in Tab order: "main"; "other", which takes the focus
// when clicked, as a control does; "lost", which the test turns off with `lostEnabled`;
// "scope", a focus scope that hands its focus on to its child "inner". Beside the page, a
// layer, "layer", that takes the focus when the test gives it.
constexpr char kScene[] = R"(
import QtQuick
import Murmurex.Screens

Item {
    property bool lostEnabled: true

    Column {
        id: page
        objectName: "page"
        width: 200
        spacing: 4

        FocusKeeper {
            scope: page
            mainStop: main
        }

        FocusStop { id: main; objectName: "main"; focusKey: "main"; width: 200; height: 30 }
        FocusStop {
            objectName: "other"
            focusKey: "other"
            width: 200
            height: 30
            MouseArea {
                anchors.fill: parent
                onPressed: parent.forceActiveFocus(Qt.MouseFocusReason)
            }
        }
        FocusStop { objectName: "lost"; focusKey: "lost"; enabled: lostEnabled; width: 200; height: 30 }
        FocusScope {
            objectName: "scope"
            property string focusKey: "scope"
            activeFocusOnTab: true
            width: 200
            height: 30
            Item { objectName: "inner"; focus: true; anchors.fill: parent }
        }
    }

    Item { objectName: "layer"; x: 220; width: 100; height: 30 }
}
)";

struct Scene {
    Scene()
    {
        takeQtWarnings();
        loaded = scene.loadDocument(kScene, {}, QSize(340, 160));
        scene.settle(0);
    }

    QQuickItem* item(const char* name) const { return itemNamed(scene.root(), QString::fromLatin1(name)); }
    // The object name of the item that has the focus.
    QString focused() const { return scene.focusItem() ? scene.focusItem()->objectName() : QString(); }
    void setLostEnabled(bool enabled)
    {
        scene.root()->setProperty("lostEnabled", enabled);
        scene.settle(0);
    }
    void tab(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            scene.press(Qt::Key_Tab);
        scene.settle(0);
    }

    QmlScene scene;
    bool loaded = false;
};

// The stop that lost the focus gets it back when it returns, unless the user moved on
// meanwhile: Tab, Shift+Tab and a click each end the wait.
TEST(FocusKeeperQmlTest, TheUserMovingOnEndsTheWaitForALostStop)
{
    {
        SCOPED_TRACE("nobody moves");
        Scene s;
        ASSERT_TRUE(s.loaded);
        ASSERT_EQ(s.focused(), "main") << "the main stop has the focus when the page appears";
        s.tab(2);
        ASSERT_EQ(s.focused(), "lost");
        s.setLostEnabled(false);
        EXPECT_EQ(s.focused(), "main") << "the main stop stands in";
        s.setLostEnabled(true);
        EXPECT_EQ(s.focused(), "lost") << "the stop comes back to the focus";
    }
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case keys[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.name);
        Scene s;
        ASSERT_TRUE(s.loaded);
        s.tab(2);
        ASSERT_EQ(s.focused(), "lost");
        s.setLostEnabled(false);
        ASSERT_EQ(s.focused(), "main");
        s.scene.press(c.key, c.modifiers);
        s.scene.settle(0);
        const QString movedTo = s.focused();
        EXPECT_NE(movedTo, "main");
        s.setLostEnabled(true);
        EXPECT_EQ(s.focused(), movedTo) << "the key ended the wait";
    }
    {
        SCOPED_TRACE("a click");
        Scene s;
        ASSERT_TRUE(s.loaded);
        s.tab(2);
        s.setLostEnabled(false);
        ASSERT_EQ(s.focused(), "main");
        s.scene.click(s.item("other"));
        ASSERT_EQ(s.focused(), "other");
        s.setLostEnabled(true);
        EXPECT_EQ(s.focused(), "other") << "the click ended the wait";
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// A layer beside the page (a dialog, another page) that takes the focus keeps it, also
// when the page's stops change meanwhile.
TEST(FocusKeeperQmlTest, TheFocusOfAnotherLayerIsLeftAlone)
{
    Scene s;
    ASSERT_TRUE(s.loaded);
    s.tab(2);
    ASSERT_EQ(s.focused(), "lost");
    s.item("layer")->forceActiveFocus(Qt::OtherFocusReason);
    s.scene.settle(0);
    EXPECT_EQ(s.focused(), "layer");

    s.setLostEnabled(false);
    EXPECT_EQ(s.focused(), "layer");
    s.setLostEnabled(true);
    EXPECT_EQ(s.focused(), "layer") << "the page does not take the focus back";
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// A stop that is a focus scope hands its focus on to a child: the focus is on that stop,
// it stays there, and the page gives it back to that stop when it falls out.
TEST(FocusKeeperQmlTest, AStopWhoseFocusGoesToAChildCountsAsThatStop)
{
    Scene s;
    ASSERT_TRUE(s.loaded);
    s.tab(3);
    EXPECT_EQ(s.focused(), "inner") << "the focus stays in the scope";
    EXPECT_TRUE(s.item("scope")->hasActiveFocus());

    // The focus falls out of the page to the window's root, as when a control is torn down.
    s.scene.root()->forceActiveFocus();
    s.scene.settle(0);
    EXPECT_EQ(s.focused(), "inner") << "the page gives the focus back to the scope's stop";

    s.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
    s.scene.settle(0);
    EXPECT_EQ(s.focused(), "lost") << "Shift+Tab goes on from the scope";
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
