/*
 * Captures pictures of the accent colour dialog, on its palette and custom tabs, and of the
 * diagnostics page, on its log and information tabs, in light and dark themes and in English and
 * Arabic. The enabled test hands the disabled capture test's name to expectShotsFromChild, with
 * the expected shot names and four pairs of names: one screen in two languages, or two tabs of one
 * page. The capture test seeds a clock, a log, a store, settings and a network state once. Then,
 * for each locale and theme, it loads a fresh root, opens each screen, saves it and pops back
 * until no route is open.
 */
#include "core/network_log_notifier.h"
#include "core/network_state_notifier.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/controls/theme.h"
#include "ui/settings/accent_color_dialog.h"
#include "ui/settings/diagnostics_page.h"
#include "ui/settings/diagnostics_text.h"

#include "support/fake_address_source.h"
#include "support/fake_clock.h"
#include "support/fake_timer_source.h"
#include "support/run_task.h"
#include "ui/screenshot_fixture.h"
#include "ui/settings/settings_fakes.h"
#include "ui/ui_fixture.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// The four screen prefixes; the capture test passes these same strings to shotName, or its files
// would not carry the expected names.
const QStringList kScreens{"accent-palette", "accent-custom", "diagnostics-log", "diagnostics-info"};

QString shotName(const char* screen, bool dark, AppLocale locale)
{
    // Builds "<screen>-<light|dark>-<locale tag>", so ("accent-palette", false, en) gives a name
    // of the form the first test expects, accent-palette-light-en.
    return QString::fromLatin1(screen) + (dark ? QStringLiteral("-dark-") : QStringLiteral("-light-")) + localeTag(locale);
}

void save(QQuickWindow* window, const QString& name)
{
    // No tooltip or hover mark of the control just pressed.
    QTest::mouseMove(window, QPoint(window->width() - 2, window->height() / 2));
    test::saveShot(window, name);
}

// Pictures of the accent colour dialog and the diagnostics page, light and dark, in English
// and Arabic.
TEST(AccentDiagnosticsScreenshots, EachScreenLightAndDarkInEnglishAndArabic)
{
    // Theme outer, locale inner: light-en, light-ar, dark-en, dark-ar; these suffixes go with the
    // four screen names to shotNames.
    QStringList variants;
    for (const char* theme : {"light", "dark"})
        for (const AppLocale locale : {AppLocale::en, AppLocale::ar})
            variants.append(QLatin1String(theme) + QLatin1Char('-') + localeTag(locale));
    // Arabic mirrors each screen; each page shows its own part.
    test::expectShotsFromChild(QStringLiteral("AccentDiagnosticsScreenshots.DISABLED_Capture"),
        test::shotNames(kScreens, variants),
        {{QStringLiteral("accent-palette-light-en"), QStringLiteral("accent-palette-light-ar")},
            {QStringLiteral("diagnostics-log-dark-en"), QStringLiteral("diagnostics-log-dark-ar")},
            {QStringLiteral("accent-palette-light-en"), QStringLiteral("accent-custom-light-en")},
            {QStringLiteral("diagnostics-log-light-en"), QStringLiteral("diagnostics-info-light-en")}});
}

// The DISABLED_ prefix keeps gtest from running this test on its own; its full name is what the
// test above passes to expectShotsFromChild.
TEST(AccentDiagnosticsScreenshots, DISABLED_Capture)
{
    test::UiObjects ui;
    // Drops any scene graph backend chosen through the environment, so Qt Quick renders the shots
    // with its default one.
    qunsetenv("QT_QUICK_BACKEND");
    // A fixed start time and fixed steps give the log the same timestamps on every run.
    test::FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    NetworkLogNotifier log(clock);
    for (const char* line : {"[UDP] Announcing this device on 224.0.0.192:41286", "[mDNS] Browsing _couchwave._tcp",
             "[TCP] Sweeping 192.168.1.0/24", "[TCP] Found Living room, 192.168.1.23", "[HTTP] /INFO from 192.168.1.23"}) {
        log.addLine(QString::fromLatin1(line));
        // Each line is stamped 1400 after the one before it, so all five times differ.
        clock.advance(1400);
    }
    const auto accent = std::make_shared<test::MemoryAccentColor>(QColor(0xE91E63));
    test::FakeTimerSource timers;
    QTemporaryDir dir;
    const std::unique_ptr<PreferencesStore> store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    test::runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Desk")));
    SettingsNotifier settings(*store, ui.texts);
    auto addresses = std::make_unique<test::FakeAddressSource>();
    addresses->interfaces = {QStringLiteral("192.168.1.10")};
    NetworkStateNotifier network(std::move(addresses));
    // Recompute reads the fake's single address into the network state before any page shows it.
    network.recompute();

    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::runTask(ui.texts.applyLocale(locale));
        for (const bool dark : {false, true}) {
            ui.theme.setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ui.theme.setAccentColor(*accent->value);
            // A fresh 1000 by 720 root for each variant, so the theme and locale just set apply
            // from its first frame.
            auto root = test::loadRoot(ui, 1000, 720);
            ASSERT_TRUE(root.window);

            // The dialog opens on its palette tab, which is the first picture taken.
            auto dialog = openAccentColorDialog(ui.navigator, accent, std::nullopt, timers);
            save(root.window, shotName("accent-palette", dark, locale));
            ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("customTab")));
            save(root.window, shotName("accent-custom", dark, locale));
            ui.navigator.popToRoot();
            // Waits until the dialog has fully closed, so the diagnostics page does not open above
            // it.
            ASSERT_TRUE(test::waitFor([&] { return ui.navigator.openRoutes() == 0; }));
            // The dialog can write to the memory setting; putting the colour back makes every
            // variant start from the same accent.
            accent->value = QColor(0xE91E63);

            SystemFacts facts{
                .executable = QStringLiteral("/usr/bin/couchwave"),
                .arguments = {QStringLiteral("-startup")},
                .osName = QStringLiteral("Linux"),
                .osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm) 6.1.0"),
                .localeName = QStringLiteral("en_US"),
                .deviceInfo = QVariantMap{{QStringLiteral("name"), QStringLiteral("debian")}},
            };
            QList<QVariantMap> displays{{{QStringLiteral("id"), 0}, {QStringLiteral("name"), QStringLiteral("eDP-1")},
                {QStringLiteral("scaleFactor"), 1.0}}};
            QStringList copied;
            // The model takes ownership of the fixed display report and the recording clipboard.
            auto page = openDiagnosticsPage(ui.navigator,
                std::make_unique<DiagnosticsModel>(ui.navigator, ui.notices, ui.texts, log, settings, network, *store,
                    std::move(facts),
                    std::make_unique<test::FixedDisplayReport>(std::move(displays), QString()),
                    std::make_unique<test::RecordingClipboard>(copied)));
            save(root.window, shotName("diagnostics-log", dark, locale));
            ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("infoTab")));
            save(root.window, shotName("diagnostics-info", dark, locale));
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return ui.navigator.openRoutes() == 0; }));
        }
    }
    // Leaves the shared locale, theme and accent at English, light and no colour.
    test::runTask(ui.texts.applyLocale(AppLocale::en));
    ui.theme.setThemeMode(QStringLiteral("light"));
    ui.theme.setAccentColor(QColor());
}

} // namespace
} // namespace couchwave
