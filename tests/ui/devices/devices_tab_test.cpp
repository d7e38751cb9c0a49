#include "ui/ui_fixture.h"

#include "core/device_records.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/this_device_notifier.h"
#include "ui/devices/devices_tab_model.h"
#include "ui/devices/paired_device_list.h"

#include "support/case_name.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

FavoriteDevice paired(const char* fingerprint, const char* alias)
{
    FavoriteDevice record;
    record.id = QStringLiteral("id-") + QString::fromLatin1(fingerprint);
    record.fingerprint = QString::fromLatin1(fingerprint);
    record.alias = QString::fromLatin1(alias);
    record.deviceType = DeviceType::linux;
    record.pairId = QStringLiteral("p");
    return record;
}

// The tab over the real root view and dialogs; what it asks of the rest is recorded.
class DevicesTab : public ::testing::Test
{
protected:
    // The paired list the test holds; every change is recorded.
    class RecordedList final : public PairedDeviceList
    {
    public:
        explicit RecordedList(DevicesTab& tab) : m_tab(tab) {}
        QList<FavoriteDevice> devices() const override { return m_tab.devices; }
        // Stored as the paired list stores it: the tab hears of the new list afterwards.
        QCoro::Task<void> move(int from, int to) override
        {
            m_tab.calls.append(QStringLiteral("move %1 %2").arg(from).arg(to));
            m_tab.devices.move(from, to);
            QTimer::singleShot(0, m_tab.model.get(), [tab = &m_tab] { tab->model->refresh(); });
            co_return;
        }
        QCoro::Task<void> remove(QString fingerprint) override
        {
            m_tab.calls.append(QStringLiteral("remove ") + fingerprint);
            co_return;
        }
        QCoro::Task<void> save(FavoriteDevice record) override
        {
            m_tab.saved.append(record);
            co_return;
        }

    private:
        DevicesTab& m_tab;
    };

    class RecordedNetwork final : public DevicesTabNetwork
    {
    public:
        explicit RecordedNetwork(DevicesTab& tab) : m_tab(tab) {}
        QCoro::Task<void> renameThisDevice(QString name, int port) override
        {
            m_tab.calls.append(QStringLiteral("rename %1 %2").arg(name).arg(port));
            co_return;
        }
        QCoro::Task<void> announceGrants(FavoriteDevice record) override
        {
            m_tab.calls.append(QStringLiteral("announce ") + record.fingerprint);
            co_return;
        }

    private:
        DevicesTab& m_tab;
    };

    test::UiObjects ui;
    virtual QList<FavoriteDevice> pairedAtStart() const { return {paired("aa", "Studio"), paired("bb", "<b>Den</b>")}; }
    void SetUp() override
    {
        devices = pairedAtStart();
        test::runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Desk")));
        settings = std::make_unique<SettingsNotifier>(*store, ui.texts);
        model = std::make_unique<DevicesTabModel>(std::make_unique<RecordedList>(*this),
            std::make_unique<RecordedNetwork>(*this), thisDevice, *settings, PermissionEditorSystem{}, ui.navigator,
            ui.notices, ui.texts);
        root = test::loadRoot(ui, 800);
        ASSERT_TRUE(root.window);
        root.home->setTabModel(HomeTabIndex::devices, model.get());
        root.home->selectTab(int(HomeTabIndex::devices));
        const QString last = devices.isEmpty() ? QStringLiteral("noPairedDevices")
                                               : QStringLiteral("pairedDevice_%1").arg(devices.size() - 1);
        ASSERT_TRUE(waitFor([&] {
            QQuickItem* item = findItem(root.window, last);
            return item && item->isVisible();
        }));
    }
    std::string describeList()
    {
        QQuickItem* list = findItem(root.window, QStringLiteral("pairedList"));
        if (!list)
            return "no list";
        return QStringLiteral("list visible %1, %2x%3, content height %4, count %5")
            .arg(list->isVisible())
            .arg(list->width())
            .arg(list->height())
            .arg(list->property("contentHeight").toReal())
            .arg(list->property("count").toInt())
            .toStdString()
            + " items " + std::to_string(list->property("items").toList().size()) + " rows "
            + std::to_string(list->property("rows").toList().size()) + " held "
            + std::to_string(list->property("itemsHeld").toBool()) + " dragged "
            + std::to_string(list->property("draggedIndex").toInt()) + " model rows "
            + std::to_string(model->rows().size());
    }
    // The row's item when it shows on the tab, with a height of its own.
    QQuickItem* shownRow(int index)
    {
        QQuickItem* row = findItem(root.window, QStringLiteral("pairedDevice_%1").arg(index));
        return row && row->isVisible() && row->height() > 0 && row->width() > 0 ? row : nullptr;
    }
    void TearDown() override
    {
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
    bool topIs(const char* name)
    {
        return waitFor([this, name] {
            QObject* top = ui.navigator.topRoute();
            return top && top->objectName() == QLatin1String(name) && top->property("opened").toBool();
        });
    }
    void rename(const QString& typed, const char* button = "okButton")
    {
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("editDeviceNameButton")));
        ASSERT_TRUE(topIs("textInputDialog"));
        findItem(root.window, QStringLiteral("textField"))->setProperty("text", typed);
        ASSERT_TRUE(clickItem(root.window, QString::fromLatin1(button)));
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
    void editFirst(const char* toggle)
    {
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("pairedDevice_0")));
        ASSERT_TRUE(topIs("permissionEditorDialog"));
        ASSERT_TRUE(clickItem(root.window, QString::fromLatin1(toggle)));
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }

    test::QmlWarningGuard guard;
    QList<FavoriteDevice> devices;
    QStringList calls;
    QList<FavoriteDevice> saved;
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    std::unique_ptr<SettingsNotifier> settings;
    ThisDeviceNotifier thisDevice{[] {
        Device self;
        self.alias = QStringLiteral("Desk");
        return self;
    }, {}};
    std::unique_ptr<DevicesTabModel> model;
    test::LoadedRoot root;
};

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
