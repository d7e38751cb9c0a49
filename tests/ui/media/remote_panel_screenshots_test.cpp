#include "ui/screenshot_fixture.h"
#include "ui/ui_fixture.h"

#include "i18n/translation_settings.h"
#include "support/fake_clock.h"
#include "ui/controls/theme.h"
#include "ui/media/quick_options_model.h"
#include "ui/media/remote_control_panel_model.h"
#include "ui/media/remote_panel_parts.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

const QStringList kScreens{
    "remote-panel-playing", "remote-panel-paused", "remote-panel-offline", "remote-panel-notice", "quick-options"};

// Pictures of the remote-control panel and the quick options, light and dark.
TEST(RemotePanelScreenshots, EachScreenLightAndDark)
{
    test::expectShotsFromChild(QStringLiteral("RemotePanelScreenshots.DISABLED_Capture"),
        test::shotNames(kScreens, {QStringLiteral("light"), QStringLiteral("dark")}));
}

TEST(RemotePanelScreenshots, DISABLED_Capture)
{
    test::UiObjects ui;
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
        for (const Shot& shot : {Shot{"remote-panel-playing", MediaPlaybackState::playing, false, true},
                 Shot{"remote-panel-paused", MediaPlaybackState::paused, true, true},
                 Shot{"remote-panel-offline", MediaPlaybackState::unknown, false, false},
                 Shot{"remote-panel-notice", MediaPlaybackState::playing, false, true, true}}) {
            auto root = test::loadRoot(ui, 1000, 720);
            ASSERT_TRUE(root.window);
            RemotePanelParts parts;
            parts.favorite.alias = QStringLiteral("Living room");
            parts.favorite.fingerprint = QStringLiteral("ab");
            parts.favorite.pairId = QStringLiteral("p");
            parts.favorite.remoteAllow.openFile = false;
            parts.device.alias = parts.favorite.alias;
            parts.device.fingerprint = parts.favorite.fingerprint;
            parts.pollInterval = std::chrono::milliseconds(0);
            parts.nearbyDevice = [&](const QString&) { return shot.listed ? std::optional(parts.device) : std::nullopt; };
            parts.fetchState = [playback = shot.playback, muted = shot.muted](Device) -> QCoro::Task<MediaStateResult> {
                MediaState state;
                state.playbackState = playback;
                state.systemMuted = muted;
                co_return MediaStateResult{state, true};
            };
            auto model = std::make_unique<RemoteControlPanelModel>(
                parts, ui.notices, ui.texts, clock);
            auto sheet = test::startRoute(ui.navigator,
                Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(std::move(model)));
            if (shot.notice)
                ui.notices.show(QStringLiteral("Mute command received from Living room"));
            test::saveShot(root.window, QString::fromLatin1(shot.name) + theme);
            ui.notices.dismiss(ui.notices.currentId());
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
        }
        {
            auto root = test::loadRoot(ui, 1000, 720);
            ASSERT_TRUE(root.window);
            auto model = std::make_unique<QuickOptionsModel>(QuickOptionsModel::Parts{[] { return true; }, nullptr});
            auto sheet = test::startRoute(ui.navigator,
                Route::sheet(QStringLiteral("QuickOptionsSheet")).withModel(std::move(model)));
            test::saveShot(root.window, QStringLiteral("quick-options") + theme);
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
        }
    }
    ui.theme.setThemeMode(QStringLiteral("light"));
}

} // namespace
} // namespace couchwave
