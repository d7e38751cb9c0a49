/*
 * Captures pictures of the media tab and four pairing screens in both themes, and checks that the
 * pictures came out. The enabled test runs the disabled capture test through
 * test::expectShotsFromChild, naming every shot it expects (each screen in kScreens with "light"
 * and "dark") and three pairs of shots. Capture loops over the two themes. Each screen gets a
 * window of its own from test::loadRoot, and every route it opens is popped and waited for until
 * done before the next window is loaded. The theme is set back to light at the end.
 */
#include "ui/devices/device_screens_fixture.h"
#include "ui/screenshot_fixture.h"

#include "i18n/translation_settings.h"
#include "ui/controls/theme.h"
#include "ui/devices/pairing_dialogs.h"
#include "ui/devices/pairing_request_model.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Only fingerprint, type and alias vary. Model and address are fixed, so every row in the pictures
// shows the same details.
Device device(const char* fingerprint, DeviceType type, const char* alias)
{
    Device d = test::nearbyDevice(fingerprint, type, alias);
    d.deviceModel = QStringLiteral("ThinkPad");
    d.ip = QStringLiteral("192.168.0.23");
    return d;
}

// Each name must match what Capture saves, with "-light" or "-dark" added; a screen added there
// has to be added here too.
const QStringList kScreens{"media-tab", "pairing-request", "pairing-request-compact", "nearby-picker", "add-by-address"};

// Pictures of the pairing screens and the media tab, light and dark.
TEST(PairingScreenshots, EachScreenLightAndDark)
{
    // Each dialog stands over the media tab.
    test::expectShotsFromChild(QStringLiteral("PairingScreenshots.DISABLED_Capture"),
        test::shotNames(kScreens, {QStringLiteral("light"), QStringLiteral("dark")}),
        {{QStringLiteral("media-tab-light"), QStringLiteral("nearby-picker-light")},
            {QStringLiteral("nearby-picker-light"), QStringLiteral("add-by-address-light")},
            {QStringLiteral("media-tab-dark"), QStringLiteral("pairing-request-dark")}});
}

// Disabled so it runs only when asked for by name, as the child run in the test above does.
TEST(PairingScreenshots, DISABLED_Capture)
{
    test::UiObjects ui;
    // The Quick backend set in the environment is cleared, so the pictures are not drawn with it.
    qunsetenv("QT_QUICK_BACKEND");
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        ui.theme.setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));

        MediaTabInputs inputs;
        inputs.nearby = {device("a", DeviceType::mac, "Studio"), device("b", DeviceType::windows, "Living room"),
            device("c", DeviceType::linux, "Den")};
        // Only "Den" is paired, so the tab shows both paired and unpaired nearby devices.
        inputs.paired = {test::pairedRecord(inputs.nearby[2])};
        QStringList opened;
        MediaTabModel media(std::make_unique<test::InputsMediaTabSource>(inputs),
            std::make_unique<test::RecordedMediaTabRoutes>(opened), ui.texts);
        {
            auto root = test::loadRoot(ui, 1000, 720);
            ASSERT_TRUE(root.window);
            root.home->setMediaTab(&media);
            test::saveShot(root.window, QStringLiteral("media-tab") + theme);
        }

        FavoriteDevice requester;
        requester.alias = QStringLiteral("Kitchen laptop");
        requester.ip = QStringLiteral("192.168.0.42");
        requester.deviceType = DeviceType::windows;
        // Heights below 720 add "-compact" to the name, so 560 gives
        // "pairing-request-compact-light" or "-dark".
        for (const int height : {720, 560}) {
            auto root = test::loadRoot(ui, 1000, height);
            ASSERT_TRUE(root.window);
            auto model = std::make_unique<PairingRequestModel>(
                requester, nullptr, nullptr, ui.notices, ui.texts,
                ui.navigator, PermissionEditorSystem{true, QStringLiteral("Linux")});
            auto page = test::startRoute(ui.navigator,
                Route::page(QStringLiteral("PairingRequestPage")).withModel(std::move(model)));
            test::saveShot(root.window, QStringLiteral("pairing-request") + (height < 720 ? QStringLiteral("-compact") : QString()) + theme);
            // The route must be done before the next window loads, or the next picture would start
            // with this page still open.
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return page->done; }));
        }

        {
            auto root = test::loadRoot(ui, 1000, 720);
            ASSERT_TRUE(root.window);
            NearbyDevicePickerModel::Actions actions;
            actions.devices = [] {
                return QList<Device>{device("d", DeviceType::android, "Pixel"), device("e", DeviceType::mac, "Studio")};
            };
            auto picker = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("NearbyDevicePickerDialog"))
                    .withModel(std::make_unique<NearbyDevicePickerModel>(std::move(actions))));
            test::saveShot(root.window, QStringLiteral("nearby-picker") + theme);
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return picker->done; }));

            auto address = std::make_unique<AddDeviceByAddressModel>(53317, nullptr, nullptr);
            // An address with port 0 is submitted before the dialog opens, so the picture shows
            // the dialog in the state that input leaves the model in.
            address->submit(QStringLiteral("192.168.0.1:0"));
            auto dialog = test::startRoute(ui.navigator,
                Route::dialog(QStringLiteral("AddDeviceByAddressDialog")).withModel(std::move(address)));
            test::saveShot(root.window, QStringLiteral("add-by-address") + theme);
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return dialog->done; }));
        }
    }
    // Later tests in the same process start in the light theme.
    ui.theme.setThemeMode(QStringLiteral("light"));
}

} // namespace
} // namespace couchwave
