/*
 * Tests the devices tab in the real root view. The fixture builds a DevicesTabModel from Parts
 * callbacks: they return fixed names, a fixed port and the fixture's `devices` list, and they
 * record each rename, move, remove or announce call as text in `calls`, with saved records going
 * to `saved`. Tests click items by object name, and the topIs, rename and editFirst helpers wait
 * for dialogs to open and close. TearDown requires that no QML warnings were raised and that every
 * route is closed.
 */
#include "ui_fixture.h"

#include "core/device_records.h"
#include "ui/devices_tab_model.h"

#include "support/qt_printers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// A linux record whose id is "id-" followed by the fingerprint, so the fingerprint alone tells
// records apart in `calls`.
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
    void SetUp() override
    {
        // The second alias holds markup, so the tests can check that it is shown as plain text and
        // is used verbatim in the confirm title.
        devices = {paired("aa", "Studio"), paired("bb", "<b>Den</b>")};
        DevicesTabModel::Parts parts;
        // The callback reads `devices` at each call, so clearing it and calling refresh() shows
        // the new list.
        parts.paired = [this] { return devices; };
        parts.thisName = [] { return QStringLiteral("Desk"); };
        parts.deviceName = [] { return QStringLiteral("Desk"); };
        parts.port = [] { return 41286; };
        // Each coroutine records its arguments and finishes at once, so a test can check the call
        // right after the UI triggers it.
        parts.rename = [this](QString name, int port) -> QCoro::Task<void> {
            calls.append(QStringLiteral("rename %1 %2").arg(name).arg(port));
            co_return;
        };
        parts.move = [this](int from, int to) -> QCoro::Task<void> {
            calls.append(QStringLiteral("move %1 %2").arg(from).arg(to));
            co_return;
        };
        parts.remove = [this](QString fingerprint) -> QCoro::Task<void> {
            calls.append(QStringLiteral("remove ") + fingerprint);
            co_return;
        };
        parts.save = [this](FavoriteDevice record) -> QCoro::Task<void> {
            saved.append(record);
            co_return;
        };
        parts.announceGrants = [this](FavoriteDevice record) -> QCoro::Task<void> {
            calls.append(QStringLiteral("announce ") + record.fingerprint);
            co_return;
        };
        model = std::make_unique<DevicesTabModel>(
            std::move(parts), Navigator::instance(), SnackbarService::instance(), TranslationSettings::instance());
        root = test::loadRoot(800);
        ASSERT_TRUE(root.window);
        root.home->setTabModel(HomeTabIndex::devices, model.get());
        root.home->selectTab(int(HomeTabIndex::devices));
        // Waiting for the second row ensures both devices are shown before any test starts.
        ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("pairedDevice_1")); }));
    }
    void TearDown() override
    {
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
        // Each test must close every dialog it opened.
        EXPECT_TRUE(waitFor([] { return Navigator::instance().openRoutes() == 0; }));
    }
    // Waits until the top route carries the given objectName and reports itself opened, so that
    // clicks inside it reach a dialog that has finished opening.
    bool topIs(const char* name)
    {
        return waitFor([name] {
            QObject* top = Navigator::instance().topRoute();
            return top && top->objectName() == QLatin1String(name) && top->property("opened").toBool();
        });
    }
    // Opens the rename dialog, sets the field's text directly, presses the given button (OK by
    // default) and waits until no route is open, whatever the outcome.
    void rename(const QString& typed, const char* button = "okButton")
    {
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("editDeviceNameButton")));
        ASSERT_TRUE(topIs("textInputDialog"));
        findItem(root.window, QStringLiteral("textField"))->setProperty("text", typed);
        ASSERT_TRUE(clickItem(root.window, QString::fromLatin1(button)));
        ASSERT_TRUE(waitFor([] { return Navigator::instance().openRoutes() == 0; }));
    }
    // Opens the editor for the first device, flips one toggle by object name, confirms with OK and
    // waits for every route to close.
    void editFirst(const char* toggle)
    {
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("pairedDevice_0")));
        ASSERT_TRUE(topIs("permissionEditorDialog"));
        ASSERT_TRUE(clickItem(root.window, QString::fromLatin1(toggle)));
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
        ASSERT_TRUE(waitFor([] { return Navigator::instance().openRoutes() == 0; }));
    }

    test::QmlWarningGuard guard;
    QList<FavoriteDevice> devices;
    QStringList calls;
    QList<FavoriteDevice> saved;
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

TEST_F(DevicesTab, RenamesOnlyToANewNameThatIsNotEmpty)
{
    // The current name, a name of only spaces, and a cancelled dialog all leave `calls` empty; "
    // Lounge " is trimmed to "Lounge" and sent with the port 41286 from parts.port.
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
    // The confirm title uses the alias as it is, markup included.
    EXPECT_EQ(Navigator::instance().topRoute()->property("title").toString(), QStringLiteral("Delete <b>Den</b>?"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([] { return Navigator::instance().openRoutes() == 0; }));
    EXPECT_TRUE(calls.isEmpty());

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("deleteButton_1")));
    ASSERT_TRUE(topIs("confirmDialog"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{QStringLiteral("remove bb")});
}

TEST_F(DevicesTab, SavesTheEditedRecordAndTellsThePeerOnlyOfChangedGrants)
{
    // Hiding the device saves the record but announces nothing to the peer.
    editFirst("hideDeviceSwitch");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].hideDevice);
    EXPECT_TRUE(calls.isEmpty());

    // Flipping the volume grant saves a record with volume not allowed and announces it to "aa",
    // the first device.
    editFirst("grant_allowVolume");
    ASSERT_EQ(saved.size(), 2);
    EXPECT_FALSE(saved[1].allow.volume);
    EXPECT_EQ(calls, QStringList{QStringLiteral("announce aa")});
}

TEST_F(DevicesTab, AHandleMovesItsRowFromTheKeyboard)
{
    QQuickItem* handle = findItem(root.window, QStringLiteral("dragHandle_0"));
    ASSERT_TRUE(handle);
    // With row 0's drag handle focused, the Down key asks the owner to move row 0 to row 1.
    handle->forceActiveFocus();
    QTest::keyClick(root.window, Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{QStringLiteral("move 0 1")});
    // The list shows the new order at once, before the owner passes the stored one.
    ASSERT_TRUE(waitFor([&] {
        // Row 0 now shows the former second device, although the stored list passed by `devices`
        // was never changed.
        QQuickItem* first = findItem(root.window, QStringLiteral("pairedDevice_0"));
        return first && first->property("text").toString() == QStringLiteral("<b>Den</b>");
    }));
}

} // namespace
} // namespace couchwave
