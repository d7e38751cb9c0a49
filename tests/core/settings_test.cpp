#include "core/settings_notifier.h"

#include "core/preferences_store.h"
#include "i18n/translation_settings.h"

#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

SettingsState readFrom(const test::TempConfigHome& home, const QByteArray& json)
{
    home.writePreferences(json);
    return readSettings(*PreferencesStore::open());
}

TEST(ReadSettings, AnEmptyStoreGivesTheDefaults)
{
    test::TempConfigHome home;
    const SettingsState s = readSettings(*PreferencesStore::open());
    EXPECT_EQ(s.deviceName, QStringLiteral("My Device"));
    EXPECT_EQ(s.port, 41286);
    EXPECT_TRUE(s.multicastScan && s.mdnsScan && s.fullNetScan && s.closeToTray && s.saveHistory && s.autostart);
    EXPECT_FALSE(s.blockUnpaired || s.hideUnpaired || s.gridView);
    EXPECT_EQ(s.multicastGroup, QStringLiteral("224.0.0.192"));
    EXPECT_EQ(s.multicastPort, std::nullopt);
    EXPECT_EQ(s.scanIpRange, std::nullopt);
    EXPECT_EQ(s.primaryColor, std::nullopt);
    EXPECT_EQ(s.locale, std::nullopt);
    EXPECT_EQ(s.themeMode, ThemeMode::system);
    EXPECT_EQ(s.historyDepth, 200);
    EXPECT_EQ(s.hideDeviceTypes, 0);
    EXPECT_EQ(s.mediaFolders, QStringList{QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)});
    EXPECT_EQ(s.mediaFileExtensions.size(), 20);
    EXPECT_EQ(s.mediaFileExtensions.first(), QStringLiteral("mp4"));
    EXPECT_EQ(s.mediaFileExtensions.last(), QStringLiteral("wma"));
    EXPECT_TRUE(toText(s).startsWith(QStringLiteral("SettingsState(deviceName: My Device, port: 41286, ")));
    EXPECT_TRUE(toText(s).endsWith(QStringLiteral("gridView: false)")));
}

TEST(ReadSettings, AppliesEachKeysRule)
{
    test::TempConfigHome home;
    EXPECT_EQ(readFrom(home, R"({"port": 0})").port, 41286);
    EXPECT_EQ(readFrom(home, R"({"port": 70000})").port, 41286);
    EXPECT_EQ(readFrom(home, R"({"port": 65535})").port, 65535);
    EXPECT_EQ(readFrom(home, R"({"multicast_port": 0})").multicastPort, std::nullopt);
    EXPECT_EQ(readFrom(home, R"({"multicast_port": 53317})").multicastPort, 53317);
    EXPECT_EQ(readFrom(home, R"({"theme_mode": "auto"})").themeMode, ThemeMode::system);
    EXPECT_EQ(readFrom(home, R"({"theme_mode": "dark"})").themeMode, ThemeMode::dark);
    EXPECT_EQ(readFrom(home, R"({"primary_color": 4279592384})").primaryColor, QColor(21, 101, 192, 255));
    EXPECT_EQ(toText(readFrom(home, R"({"primary_color": 4279592384})")).contains(
                  QStringLiteral("primaryColor: Color(0xff1565c0)")),
        true);
    const SettingsState hidden = readFrom(home, R"({"hide_device_types": 5})");
    EXPECT_TRUE(hidden.isDeviceTypeHidden(DeviceType::android));
    EXPECT_TRUE(hidden.isDeviceTypeHidden(DeviceType::mac));
    EXPECT_FALSE(hidden.isDeviceTypeHidden(DeviceType::ios));
    EXPECT_EQ(readFrom(home, R"({"media_folders": []})").mediaFolders, QStringList());
    EXPECT_EQ(readFrom(home, R"({"scan_ip_range": "10.0.0.1-20"})").scanIpRange, QStringLiteral("10.0.0.1-20"));
    EXPECT_EQ(readFrom(home, R"({"history_depth": 5000})").historyDepth, 5000);
    EXPECT_EQ(readFrom(home, R"({"locale": "zh-Hans"})").locale, AppLocale::zhHans);
    EXPECT_EQ(readFrom(home, R"({"locale": "zh"})").locale, std::nullopt);
    EXPECT_EQ(readFrom(home, R"({"locale": "de"})").locale, AppLocale::de);
    // A value of another type reads as absent.
    EXPECT_EQ(readFrom(home, R"({"port": "50000", "grid_view": 1})").port, 41286);
    EXPECT_FALSE(readFrom(home, R"({"port": "50000", "grid_view": 1})").gridView);
}

class SettingsNotifierTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The language the settings change is this test's own.
        store = PreferencesStore::open();
        notifier = std::make_unique<SettingsNotifier>(*store, translations);
    }

    QJsonObject file() const { return QJsonDocument::fromJson(home.readPreferences()).object(); }
    const TranslationSettings& language() const { return translations; }

    TranslationSettings translations;
    test::TempConfigHome home;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SettingsNotifier> notifier;
};

TEST_F(SettingsNotifierTest, SetterWritesThenPublishes)
{
    QSignalSpy changed(notifier.get(), &NotifierBase::stateChanged);
    runTask(notifier->setDeviceName(QStringLiteral("Living room")));
    EXPECT_EQ(notifier->state().deviceName, QStringLiteral("Living room"));
    EXPECT_EQ(file().value(QStringLiteral("alias")), QStringLiteral("Living room"));
    EXPECT_EQ(changed.count(), 1);
    runTask(notifier->setThemeMode(ThemeMode::dark));
    runTask(notifier->setPrimaryColor(QColor(21, 101, 192)));
    runTask(notifier->setHideDeviceTypes({DeviceType::mac, DeviceType::thisDevice}));
    EXPECT_EQ(file().value(QStringLiteral("theme_mode")), QStringLiteral("dark"));
    EXPECT_EQ(file().value(QStringLiteral("primary_color")).toInteger(), 4279592384);
    EXPECT_EQ(file().value(QStringLiteral("hide_device_types")), 68);
    // The state always equals what a fresh read of the store gives.
    EXPECT_EQ(readSettings(*PreferencesStore::open()), notifier->state());
    runTask(notifier->setPrimaryColor(std::nullopt));
    EXPECT_FALSE(file().contains(QStringLiteral("primary_color")));
    EXPECT_EQ(notifier->state().primaryColor, std::nullopt);
}

TEST_F(SettingsNotifierTest, LanguageIsAppliedThenStored)
{
    runTask(notifier->setLocale(AppLocale::de));
    EXPECT_EQ(file().value(QStringLiteral("locale")), QStringLiteral("de"));
    EXPECT_EQ(notifier->state().locale, AppLocale::de);
    EXPECT_EQ(language().currentLocale(), AppLocale::de);
    EXPECT_FALSE(language().followsSystemLocale());

    runTask(notifier->setLocale(std::nullopt));
    EXPECT_FALSE(file().contains(QStringLiteral("locale")));
    EXPECT_EQ(notifier->state().locale, std::nullopt);
    EXPECT_TRUE(language().followsSystemLocale());
}

TEST_F(SettingsNotifierTest, OutOfRangePortsBecomeTheirDefaults)
{
    runTask(notifier->setPort(0));
    EXPECT_EQ(file().value(QStringLiteral("port")), 41286);
    EXPECT_EQ(notifier->state().port, 41286);
    runTask(notifier->setPort(50000));
    EXPECT_EQ(notifier->state().port, 50000);

    runTask(notifier->setMulticastPort(53317));
    EXPECT_EQ(file().value(QStringLiteral("multicast_port")), 53317);
    runTask(notifier->setMulticastPort(70000));
    EXPECT_FALSE(file().contains(QStringLiteral("multicast_port")));
    EXPECT_EQ(notifier->state().multicastPort, std::nullopt);
    runTask(notifier->setScanIpRange(QStringLiteral("10.0.0.0/24")));
    runTask(notifier->setScanIpRange(std::nullopt));
    EXPECT_FALSE(file().contains(QStringLiteral("scan_ip_range")));
}

TEST_F(SettingsNotifierTest, ExtensionsAreNormalised)
{
    runTask(notifier->setMediaFileExtensions(
        {QStringLiteral(".MP4"), QStringLiteral("mkv"), QString(), QStringLiteral(".mkv"), QStringLiteral("..Ts"),
            QStringLiteral("  "), QStringLiteral(" .Avi ")}));
    const QStringList expected{QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("ts"), QStringLiteral("avi")};
    EXPECT_EQ(notifier->state().mediaFileExtensions, expected);
    EXPECT_EQ(PreferencesStore::open()->getStringList(QStringLiteral("media_file_extensions")), expected);
}

TEST_F(SettingsNotifierTest, FoldersAreAddedOnceAndRemovedWhole)
{
    runTask(notifier->removeMediaFolder(notifier->state().mediaFolders.value(0)));
    runTask(notifier->addMediaFolder(QStringLiteral("  /srv/films ")));
    runTask(notifier->addMediaFolder(QStringLiteral("/srv/music")));
    EXPECT_EQ(notifier->state().mediaFolders, QStringList({"/srv/films", "/srv/music"}));

    const QByteArray before = home.readPreferences();
    QSignalSpy changed(notifier.get(), &NotifierBase::stateChanged);
    runTask(notifier->addMediaFolder(QStringLiteral("/srv/films")));
    runTask(notifier->addMediaFolder(QStringLiteral("   ")));
    runTask(notifier->removeMediaFolder(QStringLiteral("/srv/none")));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(home.readPreferences(), before);

    runTask(store->setStringList(QStringLiteral("media_folders"), {"/a", "/b", "/a"}));
    SettingsNotifier reread(*store, translations);
    runTask(reread.removeMediaFolder(QStringLiteral("/a")));
    EXPECT_EQ(reread.state().mediaFolders, QStringList{"/b"});
    EXPECT_EQ(file().value(QStringLiteral("media_folders")).toArray().size(), 1);
}

TEST_F(SettingsNotifierTest, AFailedWriteChangesNothing)
{
    runTask(notifier->setPort(50000));
    const SettingsState before = notifier->state();
    const QByteArray fileBefore = home.readPreferences();
    QSignalSpy changed(notifier.get(), &NotifierBase::stateChanged);

    home.blockPreferences();
    EXPECT_THROW(runTask(notifier->setPort(50001)), PreferencesError);
    EXPECT_THROW(runTask(notifier->setMulticastPort(53317)), PreferencesError);
    EXPECT_THROW(runTask(notifier->addMediaFolder(QStringLiteral("/srv/films"))), PreferencesError);
    EXPECT_THROW(runTask(notifier->setMediaFileExtensions({QStringLiteral("mp4")})), PreferencesError);
    home.unblockPreferences();

    EXPECT_EQ(notifier->state(), before);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(home.readPreferences(), fileBefore);
}

} // namespace
} // namespace couchwave
