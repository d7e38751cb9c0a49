/*
 * Loads the real home view, puts a devices tab model built over two recording doubles in the
 * devices tab, and keeps what the tab asks for in shared fixture lists. RecordedList serves
 * `devices` as the paired list, logs moves and removals to `calls`, and appends saved records to
 * `saved`. RecordedNetwork logs renames and grant announcements to `calls`. SetUp writes the
 * alias, builds the model, shows the tab and waits for its last row. The helpers drive the rename
 * and permission dialogs and wait until no route is open.
 */
#pragma once

#include "ui/ui_fixture.h"

#include "core/device_records.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/this_device_notifier.h"
#include "ui/devices/devices_tab_model.h"
#include "ui/devices/paired_device_list.h"

#include "support/run_task.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace couchwave::test {

// A paired record of a Linux device.
inline FavoriteDevice paired(const char* fingerprint, const char* alias)
{
    // For example, paired("aa", "Studio") gives id "id-aa", fingerprint "aa" and alias "Studio",
    // each with pairId "p".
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
            // QList::move takes the item out and reinserts it at the new index, so move(0, 2)
            // turns One,Two,Three,Four into Two,Three,One,Four.
            m_tab.devices.move(from, to);
            // The refresh is queued with a zero timer, so it runs after this coroutine has
            // returned. With the model as context object, the callback is dropped if the model is
            // destroyed first.
            QTimer::singleShot(0, m_tab.model.get(), [tab = &m_tab] { tab->model->refresh(); });
            co_return;
        }
        QCoro::Task<void> remove(QString fingerprint) override
        {
            // Only records the call; `devices` keeps the record.
            m_tab.calls.append(QStringLiteral("remove ") + fingerprint);
            co_return;
        }
        QCoro::Task<void> save(FavoriteDevice record) override
        {
            // Saves go to `saved`, not `calls`, so a save alone leaves `calls` empty.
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

    UiObjects ui;
    // Read once, in SetUp, into `devices`. Subclasses override it to start from another list.
    virtual QList<FavoriteDevice> pairedAtStart() const { return {paired("aa", "Studio"), paired("bb", "<b>Den</b>")}; }
    void SetUp() override
    {
        devices = pairedAtStart();
        // runTask finishes this write before the settings notifier is built over the same store.
        runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Desk")));
        settings = std::make_unique<SettingsNotifier>(*store, ui.texts);
        // The model owns both doubles, which write into this fixture's lists.
        model = std::make_unique<DevicesTabModel>(std::make_unique<RecordedList>(*this),
            std::make_unique<RecordedNetwork>(*this), thisDevice, *settings, PermissionEditorSystem{}, ui.navigator,
            ui.notices, ui.texts);
        root = loadRoot(ui, 800);
        ASSERT_TRUE(root.window);
        root.home->setTabModel(HomeTabIndex::devices, model.get());
        root.home->selectTab(int(HomeTabIndex::devices));
        // With two devices it waits for "pairedDevice_1"; with none it waits for the empty-list
        // text.
        const QString last = devices.isEmpty() ? QStringLiteral("noPairedDevices")
                                               : QStringLiteral("pairedDevice_%1").arg(devices.size() - 1);
        ASSERT_TRUE(waitFor([&] {
            QQuickItem* item = findItem(root.window, last);
            return item && item->isVisible();
        }));
    }
    // Builds a one-line state dump of the list view and the model's row count, for failure
    // messages.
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
        // A delegate that exists but has no size yet, or is hidden, counts as not shown.
        return row && row->isVisible() && row->height() > 0 && row->width() > 0 ? row : nullptr;
    }
    void TearDown() override
    {
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
        // Every test must end with all dialogs closed.
        EXPECT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
    bool topIs(const char* name)
    {
        // Waits for the top route's "opened" property, not just its name, so a dialog still
        // opening does not count.
        return waitFor([this, name] {
            QObject* top = ui.navigator.topRoute();
            return top && top->objectName() == QLatin1String(name) && top->property("opened").toBool();
        });
    }
    void rename(const QString& typed, const char* button = "okButton")
    {
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("editDeviceNameButton")));
        ASSERT_TRUE(topIs("textInputDialog"));
        // Sets the text property directly instead of sending key presses.
        findItem(root.window, QStringLiteral("textField"))->setProperty("text", typed);
        ASSERT_TRUE(clickItem(root.window, QString::fromLatin1(button)));
        // Waits for the dialog to close, so back-to-back calls each start from the tab.
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
    void editFirst(const char* toggle)
    {
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("pairedDevice_0")));
        ASSERT_TRUE(topIs("permissionEditorDialog"));
        // `toggle` is the objectName of a control inside the editor.
        ASSERT_TRUE(clickItem(root.window, QString::fromLatin1(toggle)));
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }

    QmlWarningGuard guard;
    QList<FavoriteDevice> devices;
    QStringList calls;
    QList<FavoriteDevice> saved;
    QTemporaryDir dir;
    // `dir` is declared above `store`, so the folder exists before the file path is taken from it.
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    std::unique_ptr<SettingsNotifier> settings;
    ThisDeviceNotifier thisDevice{[] {
        Device self;
        self.alias = QStringLiteral("Desk");
        return self;
    }, {}};
    // Declared after `settings` and `thisDevice`, which it is given, so it is destroyed before
    // them.
    std::unique_ptr<DevicesTabModel> model;
    LoadedRoot root;
};

} // namespace couchwave::test
