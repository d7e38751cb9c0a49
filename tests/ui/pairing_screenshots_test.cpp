/*
 * Takes pictures of the media tab, the pairing request page at two window heights, the
 * nearby-device picker and the add-by-address dialog, each in the light and the dark theme. The
 * visible test starts an X session, runs the disabled capture test in a child process under it,
 * and then checks that every expected PNG can be loaded. The capture test builds each screen from
 * fixed devices and saves it into the build tree's screenshot directory.
 */
#include "device_screens_fixture.h"

#include "i18n/translation_settings.h"
#include "support/x11_session.h"
#include "ui/pairing_dialogs.h"
#include "ui/pairing_request_model.h"
#include "ui/theme.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Output directory under the build tree; the parent test creates it and the child writes into it.
const QString kShotsDir = QStringLiteral(COUCHWAVE_BINARY_DIR "/screenshots");

// A nearby device with a fixed model and IP address, so every picture shows the same details.
Device device(const char* fingerprint, DeviceType type, const char* alias)
{
    Device d = test::nearbyDevice(fingerprint, type, alias);
    d.deviceModel = QStringLiteral("ThinkPad");
    d.ip = QStringLiteral("192.168.0.23");
    return d;
}

// Waits 600 ms before grabbing, so the scene has settled. If the save fails, the fatal assertion
// returns only from this helper, and the calling test goes on to the next screen.
void save(QQuickWindow* window, const QString& name)
{
    QTest::qWait(600);
    ASSERT_TRUE(window->grabWindow().save(kShotsDir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

// Must match the names the capture test saves; "pairing-request-compact" comes from the
// 560-pixel-high window.
const char* const kScreens[] = {"media-tab", "pairing-request", "pairing-request-compact", "nearby-picker",
    "add-by-address"};

// Pictures of the pairing screens and the media tab, light and dark, under Xvfb with the
// default renderer.
TEST(PairingScreenshots, EachScreenLightAndDark)
{
    auto session = test::X11Session::start();
    // Without an X display the test is skipped rather than failed, and the session's last error
    // gives the reason.
    if (!session)
        GTEST_SKIP() << "No X display for screenshots: " << test::X11Session::lastError().toStdString();
    QDir().mkpath(kShotsDir);
    QString output;
    // A non-zero exit from the child fails the test and prints the child's captured output.
    const int code = session->runChild(QStringLiteral("PairingScreenshots.DISABLED_Capture"), {}, &output);
    ASSERT_EQ(code, 0) << output.toStdString();
    for (const char* screen : kScreens) {
        for (const char* theme : {"light", "dark"}) {
            const QString name = QString::fromLatin1(screen) + QLatin1Char('-') + QLatin1String(theme);
            // A missing or unreadable file gives a null QImage, so each screen and theme pair must
            // have been written.
            EXPECT_FALSE(QImage(kShotsDir + QLatin1Char('/') + name + QStringLiteral(".png")).isNull()) << name.toStdString();
        }
    }
}

TEST(PairingScreenshots, DISABLED_Capture)
{
    qunsetenv("QT_QUICK_BACKEND");
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        ThemeController::instance().setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));

        MediaTabInputs inputs;
        inputs.nearby = {device("a", DeviceType::mac, "Studio"), device("b", DeviceType::windows, "Living room"),
            device("c", DeviceType::linux, "Den")};
        // Only "Den" is paired; "Studio" and "Living room" are only nearby.
        inputs.paired = {test::pairedRecord(inputs.nearby[2])};
        MediaTabModel media(test::mediaTabParts(inputs), TranslationSettings::instance());
        {
            auto root = test::loadRoot(1000, 720);
            ASSERT_TRUE(root.window);
            root.home->setMediaTab(&media);
            save(root.window, QStringLiteral("media-tab") + theme);
        }

        FavoriteDevice requester;
        requester.alias = QStringLiteral("Kitchen laptop");
        requester.ip = QStringLiteral("192.168.0.42");
        requester.deviceType = DeviceType::windows;
        // The same request is shot at 720 and at 560 pixels high; the lower height adds "-compact"
        // to the name.
        for (const int height : {720, 560}) {
            auto root = test::loadRoot(1000, height);
            ASSERT_TRUE(root.window);
            auto model = std::make_unique<PairingRequestModel>(
                requester, nullptr, nullptr, SnackbarService::instance(), TranslationSettings::instance(),
                Navigator::instance(), PermissionEditorSystem{true, QStringLiteral("Linux")});
            auto page = test::startRoute(Route::page(QStringLiteral("PairingRequestPage")).withModel(std::move(model)));
            save(root.window, QStringLiteral("pairing-request") + (height < 720 ? QStringLiteral("-compact") : QString()) + theme);
            Navigator::instance().popToRoot();
            // Waits for the page to finish closing before the next height loads a new root.
            ASSERT_TRUE(test::waitFor([&] { return page->done; }));
        }

        {
            auto root = test::loadRoot(1000, 720);
            ASSERT_TRUE(root.window);
            NearbyDevicePickerModel::Actions actions;
            // The picker lists two devices, one of them with an alias that is also on the media
            // tab.
            actions.devices = [] {
                return QList<Device>{device("d", DeviceType::android, "Pixel"), device("e", DeviceType::mac, "Studio")};
            };
            auto picker = test::startRoute(Route::dialog(QStringLiteral("NearbyDevicePickerDialog"))
                    .withModel(std::make_unique<NearbyDevicePickerModel>(std::move(actions))));
            save(root.window, QStringLiteral("nearby-picker") + theme);
            Navigator::instance().popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return picker->done; }));

            auto address = std::make_unique<AddDeviceByAddressModel>(53317, nullptr, nullptr);
            // The address is submitted before the dialog opens, so the picture shows the dialog
            // after that entry.
            address->submit(QStringLiteral("192.168.0.1:0"));
            auto dialog = test::startRoute(Route::dialog(QStringLiteral("AddDeviceByAddressDialog")).withModel(std::move(address)));
            save(root.window, QStringLiteral("add-by-address") + theme);
            Navigator::instance().popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return dialog->done; }));
        }
    }
    // Puts the theme back to light and then runs the leak check while the driver is still loaded.
    ThemeController::instance().setThemeMode(QStringLiteral("light"));
    test::checkLeaksWhileTheDriverIsLoaded();
}

} // namespace
} // namespace couchwave
