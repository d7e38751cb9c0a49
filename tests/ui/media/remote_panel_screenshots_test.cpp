/*
 * Takes pictures of the remote-control panel in four states and of the quick-options sheet, each
 * in the light and the dark theme. The visible test starts the disabled capture test in a child
 * process and hands over the expected shot names and pairs of shots. The capture test feeds each
 * panel from a target with fixed answers and prompts that answer nothing, so each picture depends
 * only on its table row and theme.
 */
#include "ui/screenshot_fixture.h"
#include "ui/ui_fixture.h"

#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "support/fake_clock.h"
#include "ui/controls/theme.h"
#include "ui/media/quick_options_model.h"
#include "ui/media/remote_control_panel_model.h"
#include "ui/media/remote_panel_prompts.h"
#include "ui/media/remote_target.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// A paired device that is listed or not, in a fixed state; the screens ask nothing.
class StillTarget final : public RemoteTarget
{
public:
    // With no listed device, device() finds nothing for the record, which is how the offline shot
    // is made.
    StillTarget(FavoriteDevice favorite, std::optional<Device> listed, MediaState state)
        : m_favorite(std::move(favorite))
        , m_listed(std::move(listed))
        , m_state(state)
    {
    }

    FavoriteDevice record() const override { return m_favorite; }
    // Returns the stored device for any record passed in.
    std::optional<Device> device(const FavoriteDevice&) const override { return m_listed; }
    // Every read succeeds at once and returns the fixed state with the flag set to true.
    QCoro::Task<MediaStateResult> readState(Device) override { co_return MediaStateResult{m_state, true}; }
    void sighted(const Device&) override {}
    QCoro::Task<void> recheck(Device) override { co_return; }
    // Actions, URL and file opening finish at once and do nothing, so nothing the panel sends
    // changes the picture.
    QCoro::Task<void> perform(MediaAction, Device, std::optional<MediaHistoryPlaybackState>, std::optional<bool>) override
    {
        co_return;
    }
    QCoro::Task<void> openUrl(Device, QUrl) override { co_return; }
    QCoro::Task<MediaFileListDto> listFiles(Device) override { co_return MediaFileListDto{}; }
    QCoro::Task<void> openFile(Device, MediaFileDto) override { co_return; }
    // Reports every failure as not explained.
    QCoro::Task<bool> explainFailure(NativeMediaException) override { co_return false; }
    // Uses the same outgoing wording that the rules test checks.
    QString resultText(const Translations& texts, const ResultTextArgs& args, const QString& name) const override
    {
        return outgoingResultText(texts, args, name);
    }
    // Gives back the name it was passed, unchanged.
    std::optional<QString> browserName(const QString& name) const override { return name; }

private:
    FavoriteDevice m_favorite;
    std::optional<Device> m_listed;
    MediaState m_state;
};

// Every prompt comes back empty or cancelled, and close does nothing, so no dialog opens over the
// sheet.
class NoPrompts final : public RemotePanelPrompts
{
public:
    QString clipboardText() const override { return {}; }
    QCoro::Task<std::optional<QString>> askUrl(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<MediaFileDto>> browseFiles(FileBrowserInput) override { co_return std::nullopt; }
    void close() override {}
};

// Base names of the shots; the capture test saves each one with a "-light" and a "-dark" suffix,
// which the pairs above refer to.
const QStringList kScreens{
    "remote-panel-playing", "remote-panel-paused", "remote-panel-offline", "remote-panel-notice", "quick-options"};

// Pictures of the remote-control panel and the quick options, light and dark.
TEST(RemotePanelScreenshots, EachScreenLightAndDark)
{
    // The paused state relabels its buttons, the offline one hides them, the notice stands
    // under the sheet.
    test::expectShotsFromChild(QStringLiteral("RemotePanelScreenshots.DISABLED_Capture"),
        test::shotNames(kScreens, {QStringLiteral("light"), QStringLiteral("dark")}),
        {{QStringLiteral("remote-panel-playing-light"), QStringLiteral("remote-panel-paused-light")},
            {QStringLiteral("remote-panel-playing-light"), QStringLiteral("remote-panel-offline-light")},
            {QStringLiteral("remote-panel-playing-dark"), QStringLiteral("remote-panel-notice-dark")}});
}

// The DISABLED_ prefix keeps this test out of normal runs; it runs when the test above starts it
// by name in a child process.
TEST(RemotePanelScreenshots, DISABLED_Capture)
{
    test::UiObjects ui;
    // Clears any scene graph backend forced by the environment, so Qt Quick uses its default one.
    qunsetenv("QT_QUICK_BACKEND");
    test::FakeClock clock;
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        ui.theme.setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        struct Shot
        {
            const char* name;
            MediaPlaybackState playback;
            bool muted;
            bool listed;
            // A notice at the bottom of the window while the sheet is open.
            bool notice = false;
        };
        // The paused row is also muted. The offline row has an unknown playback state and no
        // listed device. Only the notice row sets the notice flag.
        for (const Shot& shot : {Shot{"remote-panel-playing", MediaPlaybackState::playing, false, true},
                 Shot{"remote-panel-paused", MediaPlaybackState::paused, true, true},
                 Shot{"remote-panel-offline", MediaPlaybackState::unknown, false, false},
                 Shot{"remote-panel-notice", MediaPlaybackState::playing, false, true, true}}) {
            // A new root window of 1000 by 720 for each shot, so no state carries over from the
            // previous picture.
            auto root = test::loadRoot(ui, 1000, 720);
            ASSERT_TRUE(root.window);
            FavoriteDevice favorite;
            favorite.alias = QStringLiteral("Living room");
            favorite.fingerprint = QStringLiteral("ab");
            favorite.pairId = QStringLiteral("p");
            // Every panel shot is taken with file opening not allowed for this paired record.
            favorite.remoteAllow.openFile = false;
            Device device;
            // The listed device has the record's alias and fingerprint, so it stands for the same
            // machine.
            device.alias = favorite.alias;
            device.fingerprint = favorite.fingerprint;
            MediaState state;
            state.playbackState = shot.playback;
            state.systemMuted = shot.muted;
            auto model = std::make_unique<RemoteControlPanelModel>(
                std::make_unique<StillTarget>(favorite, shot.listed ? std::optional(device) : std::nullopt, state),
                std::make_unique<NoPrompts>(), ui.notices, ui.texts, clock, RemotePanelTiming{std::chrono::milliseconds(0)});
            auto sheet = test::startRoute(ui.navigator,
                Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(std::move(model)));
            if (shot.notice)
                ui.notices.show(QStringLiteral("Mute command received from Living room"));
            test::saveShot(root.window, QString::fromLatin1(shot.name) + theme);
            // The notice is dismissed and the sheet closed, and the test waits until the route
            // reports done before the next row loads a new root.
            ui.notices.dismiss(ui.notices.currentId());
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
        }
        {
            auto root = test::loadRoot(ui, 1000, 720);
            ASSERT_TRUE(root.window);
            QTemporaryDir dir;
            // The preferences live in a temporary directory that is removed when this scope ends,
            // so the sheet shows the store's first-run values.
            auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
            SettingsNotifier settings(*store, ui.texts);
            auto model = std::make_unique<QuickOptionsModel>(settings, ui.notices);
            auto sheet = test::startRoute(ui.navigator,
                Route::sheet(QStringLiteral("QuickOptionsSheet")).withModel(std::move(model)));
            test::saveShot(root.window, QStringLiteral("quick-options") + theme);
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
        }
    }
    // Puts the theme back to light for whatever runs next in this process.
    ui.theme.setThemeMode(QStringLiteral("light"));
}

} // namespace
} // namespace couchwave
