#include "ui/devices/devices_tab_fixture.h"

#include "support/case_name.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace couchwave {
namespace {

using test::clickItem;
using test::DevicesTab;
using test::findItem;
using test::paired;
using test::waitFor;

TEST_F(DevicesTab, ShowsThisDevicesNameAndThePairedDevicesAsPlainText)
{
    EXPECT_EQ(findItem(root.window, QStringLiteral("thisDeviceName"))->property("text").toString(), QStringLiteral("Desk"));
    EXPECT_EQ(findItem(root.window, QStringLiteral("pairedDevice_1"))->property("text").toString(), QStringLiteral("<b>Den</b>"));
    EXPECT_FALSE(findItem(root.window, QStringLiteral("noPairedDevices"))->isVisible());

    devices.clear();
    model->refresh();
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("noPairedDevices"))->isVisible(); }));
    EXPECT_TRUE(waitFor([&] {
        QQuickItem* row = findItem(root.window, QStringLiteral("pairedDevice_0"));
        return !row || !row->isVisible();
    }));
}

// A session that starts with no paired device: a pairing made while the tab shows its empty
// text brings the row in at once, and it stays through tab switches and removals.
class DevicesTabFromNone : public DevicesTab
{
protected:
    QList<FavoriteDevice> pairedAtStart() const override { return {}; }
    void showTab(HomeTabIndex tab) { root.home->selectTab(int(tab)); }
};

TEST_F(DevicesTabFromNone, APairingMadeWhileEmptyShowsItsRowAtOnce)
{
    QQuickItem* none = findItem(root.window, QStringLiteral("noPairedDevices"));
    ASSERT_TRUE(none);
    devices = {paired("aa", "Studio")};
    model->refresh();
    ASSERT_TRUE(waitFor([&] { return shownRow(0) != nullptr; })) << "the new row never showed: " << describeList();
    EXPECT_EQ(shownRow(0)->property("text").toString(), QStringLiteral("Studio"));
    EXPECT_FALSE(none->isVisible());
    QQuickItem* remove = findItem(root.window, QStringLiteral("deleteButton_0"));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isVisible());

    showTab(HomeTabIndex::media);
    showTab(HomeTabIndex::devices);
    ASSERT_TRUE(waitFor([&] { return shownRow(0) != nullptr; }));

    // Emptied and paired again, while another tab shows, and then a second device.
    devices.clear();
    model->refresh();
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("noPairedDevices"))->isVisible(); }));
    showTab(HomeTabIndex::media);
    devices = {paired("bb", "Den")};
    model->refresh();
    showTab(HomeTabIndex::devices);
    ASSERT_TRUE(waitFor([&] { return shownRow(0) && shownRow(0)->property("text").toString() == QStringLiteral("Den"); }));
    devices.append(paired("cc", "Attic"));
    model->refresh();
    ASSERT_TRUE(waitFor([&] { return shownRow(1) != nullptr; }));
    EXPECT_GT(shownRow(1)->mapToScene({0, 0}).y(), shownRow(0)->mapToScene({0, 0}).y());

    // Its row opens the editor as any other.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("pairedDevice_0")));
    ASSERT_TRUE(topIs("permissionEditorDialog"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
}

TEST_F(DevicesTab, RenamesOnlyToANewNameThatIsNotEmpty)
{
    rename(QStringLiteral("Desk"));
    rename(QStringLiteral("   "));
    rename(QStringLiteral("Lounge"), "cancelButton");
    EXPECT_TRUE(calls.isEmpty());
    rename(QStringLiteral("  Lounge "));
    EXPECT_EQ(calls, QStringList{QStringLiteral("rename Lounge 41286")});
}

TEST_F(DevicesTab, RemovesADeviceOnlyAfterTheConfirmation)
{
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("deleteButton_1")));
    ASSERT_TRUE(topIs("confirmDialog"));
    EXPECT_EQ(ui.navigator.topRoute()->property("title").toString(), QStringLiteral("Delete <b>Den</b>?"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    EXPECT_TRUE(calls.isEmpty());

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("deleteButton_1")));
    ASSERT_TRUE(topIs("confirmDialog"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{QStringLiteral("remove bb")});
}

TEST_F(DevicesTab, SavesTheEditedRecordAndTellsThePeerOnlyOfChangedGrants)
{
    editFirst("hideDeviceSwitch");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].hideDevice);
    EXPECT_TRUE(calls.isEmpty());

    editFirst("grant_allowVolume");
    ASSERT_EQ(saved.size(), 2);
    EXPECT_FALSE(saved[1].allow.volume);
    EXPECT_EQ(calls, QStringList{QStringLiteral("announce aa")});
}

// A pointer drag by a row's handle: pressed on the handle of row `from`, moved in `steps`
// (in row pitches from the press; kSettle waits until the rows that made way stand in their
// new places) and released where the last step left it, which is over row `to`.
constexpr qreal kSettle = 100;

struct DragCase
{
    const char* name;
    int from;
    std::vector<qreal> steps;
    int to;
};

void PrintTo(const DragCase& drag, std::ostream* out)
{
    *out << drag.name;
}

const QStringList kFour{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")};

// The tab with four paired devices, whose rows the tests drag by their handles.
class DevicesTabOfFour : public DevicesTab
{
protected:
    QList<FavoriteDevice> pairedAtStart() const override
    {
        return {paired("aa", "One"), paired("bb", "Two"), paired("cc", "Three"), paired("dd", "Four")};
    }
    void SetUp() override
    {
        DevicesTab::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] { return row(3) && row(3)->height() > 0; }));
        top = centreOf(row(0)).y();
        pitch = centreOf(row(1)).y() - top;
        ASSERT_GT(pitch, 0);
        ASSERT_TRUE(waitFor([&] { return rowsInPlace(); }));
    }

    QQuickItem* row(int index) { return findItem(root.window, QStringLiteral("pairedDevice_%1").arg(index)); }
    static QPointF centreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }
    QQuickItem* lifted()
    {
        for (int i = 0; i < kFour.size(); ++i) {
            if (QQuickItem* r = row(i); r && r->property("lifted").toBool())
                return r;
        }
        return nullptr;
    }
    // Every row but the lifted one stands at the place of its index.
    bool rowsInPlace()
    {
        for (int i = 0; i < kFour.size(); ++i) {
            QQuickItem* r = row(i);
            if (!r || (!r->property("lifted").toBool() && qAbs(centreOf(r).y() - (top + i * pitch)) > 1))
                return false;
        }
        return true;
    }
    // The names in the order the rows show them.
    std::string shown()
    {
        QStringList names;
        for (int i = 0; i < kFour.size(); ++i)
            names.append(row(i) ? row(i)->property("text").toString() : QString());
        return names.join(QLatin1Char(',')).toStdString();
    }
    std::string standingAt(qreal y)
    {
        for (int i = 0; i < kFour.size(); ++i) {
            QQuickItem* r = row(i);
            const QPointF corner = r->mapToScene(QPointF(0, 0));
            if (y >= corner.y() && y < corner.y() + r->height())
                return r->property("text").toString().toStdString();
        }
        return {};
    }
    // The names in the order the paired list holds them.
    std::string storedOrder() const
    {
        QStringList names;
        for (const FavoriteDevice& device : devices)
            names.append(device.alias);
        return names.join(QLatin1Char(',')).toStdString();
    }
    static std::string movedOrder(int from, int to)
    {
        QStringList names = kFour;
        names.move(from, to);
        return names.join(QLatin1Char(',')).toStdString();
    }
    QPoint handleOf(int index)
    {
        return centreOf(findItem(root.window, QStringLiteral("dragHandle_%1").arg(index))).toPoint();
    }
    // Ends once the drag is over and every row stands in its place.
    bool dropped()
    {
        return waitFor([&] { return !lifted() && rowsInPlace(); });
    }

    qreal top = 0;
    qreal pitch = 0;
};

// Each arrow key moves the row one place, at once; the handle keeps the focus, so the next key
// moves the same row on; at either end the key does nothing.
TEST_F(DevicesTabOfFour, AHandleMovesItsRowFromTheKeyboardAndKeepsTheFocus)
{
    QPointer<QQuickItem> handle = findItem(root.window, QStringLiteral("dragHandle_0"));
    ASSERT_TRUE(handle);
    handle->forceActiveFocus();
    const auto press = [&](Qt::Key key, const char* order) {
        QTest::keyClick(root.window, key);
        ASSERT_TRUE(waitFor([&] { return shown() == order && rowsInPlace(); })) << shown();
        ASSERT_TRUE(handle) << "the row's delegate was made anew";
        EXPECT_TRUE(handle->hasActiveFocus()) << "after " << order;
    };
    press(Qt::Key_Down, "Two,One,Three,Four");
    press(Qt::Key_Down, "Two,Three,One,Four");
    press(Qt::Key_Down, "Two,Three,Four,One");
    EXPECT_EQ(handle->objectName(), QStringLiteral("dragHandle_3"));
    press(Qt::Key_Down, "Two,Three,Four,One");
    press(Qt::Key_Up, "Two,Three,One,Four");
    EXPECT_EQ(calls, (QStringList{QStringLiteral("move 0 1"), QStringLiteral("move 1 2"), QStringLiteral("move 2 3"),
                         QStringLiteral("move 3 2")}));
    ASSERT_TRUE(waitFor([&] { return storedOrder() == "Two,Three,One,Four"; })) << storedOrder();
    // The stored list the tab was passed since keeps the row and its focus.
    EXPECT_TRUE(handle && handle->hasActiveFocus());

    // The first row's Up does nothing.
    handle = findItem(root.window, QStringLiteral("dragHandle_0"));
    handle->forceActiveFocus();
    press(Qt::Key_Up, "Two,Three,One,Four");
    EXPECT_EQ(calls.size(), 4);
}

// After a move, Tab from the moved row's handle goes to the row that now stands below it, and
// the list's items (which Tab and screen readers go through) stand in the rows' order.
TEST_F(DevicesTabOfFour, AfterAMoveTabAndScreenReadersGoThroughTheRowsAsTheyStand)
{
    QQuickItem* handle = findItem(root.window, QStringLiteral("dragHandle_0"));
    ASSERT_TRUE(handle);
    handle->forceActiveFocus();
    QTest::keyClick(root.window, Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return shown() == "Two,One,Three,Four" && rowsInPlace(); })) << shown();
    QQuickItem* content = findItem(root.window, QStringLiteral("pairedList"))->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    const auto childOrder = [&] {
        QStringList names;
        for (QQuickItem* child : content->childItems()) {
            for (int i = 0; i < kFour.size(); ++i) {
                if (row(i) && child->isAncestorOf(row(i)))
                    names.append(row(i)->property("text").toString());
            }
        }
        return names.join(QLatin1Char(',')).toStdString();
    };
    EXPECT_TRUE(waitFor([&] { return childOrder() == "Two,One,Three,Four"; })) << childOrder();
    QTest::keyClick(root.window, Qt::Key_Tab);
    QQuickItem* focus = root.window->activeFocusItem();
    ASSERT_TRUE(focus && row(2));
    EXPECT_TRUE(focus == row(2) || row(2)->isAncestorOf(focus)) << focus->objectName().toStdString();
    EXPECT_EQ(row(2)->property("text").toString(), QStringLiteral("Three"));
}

// A screen reader finds the handle as a button named after its row, whose Increase and
// Decrease move the row as Down and Up do, and whose Press gives it the keyboard focus.
TEST_F(DevicesTabOfFour, AScreenReaderMovesARowByTheHandlesActions)
{
    QQuickItem* handle = findItem(root.window, QStringLiteral("dragHandle_1"));
    ASSERT_TRUE(handle);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(handle);
    ASSERT_TRUE(access && access->actionInterface());
    EXPECT_EQ(access->role(), QAccessible::Button);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Move Two"));
    const QStringList actions = access->actionInterface()->actionNames();
    for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::increaseAction(),
             QAccessibleActionInterface::decreaseAction()})
        EXPECT_TRUE(actions.contains(action)) << action.toStdString() << " in " << actions.join(u',').toStdString();

    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitFor([&] { return handle->hasActiveFocus(); }));
    access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    ASSERT_TRUE(waitFor([&] { return shown() == "One,Three,Two,Four"; })) << shown();
    access->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    access->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    ASSERT_TRUE(waitFor([&] { return shown() == "Two,One,Three,Four"; })) << shown();
    EXPECT_TRUE(handle->hasActiveFocus());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("move 1 2"), QStringLiteral("move 2 1"), QStringLiteral("move 1 0")}));
}

class DevicesTabDrag : public DevicesTabOfFour, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(DevicesTabDrag, TheRowLandsWhereItIsReleased)
{
    const DragCase& drag = GetParam();
    const QPoint pressed = handleOf(drag.from);
    QPoint at = pressed;
    QTest::mousePress(root.window, Qt::LeftButton, {}, pressed);
    for (qreal step : drag.steps) {
        if (step == kSettle) {
            ASSERT_TRUE(waitFor([&] { return rowsInPlace(); })) << "the rows never made way";
            continue;
        }
        at = pressed + QPoint(0, qRound(step * pitch));
        QTest::mouseMove(root.window, at);
    }
    QQuickItem* frame = lifted();
    ASSERT_TRUE(frame);
    const qreal dropY = centreOf(frame).y();
    QTest::mouseRelease(root.window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(dropped());

    EXPECT_EQ(shown(), movedOrder(drag.from, drag.to));
    EXPECT_EQ(calls, QStringList{QStringLiteral("move %1 %2").arg(drag.from).arg(drag.to)});
    EXPECT_EQ(standingAt(dropY), kFour[drag.from].toStdString());
}

INSTANTIATE_TEST_SUITE_P(Drags, DevicesTabDrag,
    ::testing::Values(
        DragCase{"OneJumpOfTwoRowsDown", 0, {2}, 2},
        DragCase{"OneJumpOfThreeRowsUp", 3, {-3}, 0},
        DragCase{"TwoLargeSteps", 0, {1.2, 3}, 3},
        DragCase{"DownTwoThenBackOneOnceTheRowsMadeWay", 0, {2, kSettle, 1}, 1},
        DragCase{"DownTwoThenBackOneAtOnce", 0, {2, 1}, 1},
        DragCase{"UpTwoThenBackOneOnceTheRowsMadeWay", 3, {-2, kSettle, -1}, 2}),
    test::NamedCase{});

// Under load the moves and the release reach the window in one batch, before the drop areas
// have heard of any move.
TEST_F(DevicesTabOfFour, AReleaseInTheSameBatchAsTheJumpStillLandsTheRowThere)
{
    const QPoint pressed = handleOf(0);
    const QPoint at = pressed + QPoint(0, qRound(2 * pitch));
    const auto send = [&](QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, root.window->mapToGlobal(point), button, buttons, {});
        QCoreApplication::sendEvent(root.window, &event);
    };
    send(QEvent::MouseButtonPress, pressed, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(dropped());

    EXPECT_EQ(shown(), movedOrder(0, 2));
    EXPECT_EQ(calls, QStringList{QStringLiteral("move 0 2")});
}

} // namespace
} // namespace couchwave
