#include "core/network_log_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/controls/theme.h"
#include "ui/settings/accent_color_dialog.h"
#include "ui/settings/diagnostics_page.h"
#include "ui/settings/diagnostics_text.h"

#include "support/fake_clock.h"
#include "support/fake_timer_source.h"
#include "support/run_task.h"
#include "ui/screenshot_fixture.h"
#include "ui/ui_fixture.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

const QStringList kScreens{"accent-palette", "accent-custom", "diagnostics-log", "diagnostics-info"};

QString shotName(const char* screen, bool dark, AppLocale locale)
{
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
    QStringList variants;
    for (const char* theme : {"light", "dark"})
        for (const AppLocale locale : {AppLocale::en, AppLocale::ar})
            variants.append(QLatin1String(theme) + QLatin1Char('-') + localeTag(locale));
    test::expectShotsFromChild(QStringLiteral("AccentDiagnosticsScreenshots.DISABLED_Capture"),
        test::shotNames(kScreens, variants));
}

TEST(AccentDiagnosticsScreenshots, DISABLED_Capture)
{
    test::UiObjects ui;
    qunsetenv("QT_QUICK_BACKEND");
    test::FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    NetworkLogNotifier log(clock);
    for (const char* line : {"[UDP] Announcing this device on 224.0.0.192:41286", "[mDNS] Browsing _couchwave._tcp",
             "[TCP] Sweeping 192.168.1.0/24", "[TCP] Found Living room, 192.168.1.23", "[HTTP] /INFO from 192.168.1.23"}) {
        log.addLine(QString::fromLatin1(line));
        clock.advance(1400);
    }
    std::optional<QColor> accent = QColor(0xE91E63);
    test::FakeTimerSource timers;
    SettingsState settings;
    settings.deviceName = QStringLiteral("Desk");

    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::runTask(ui.texts.applyLocale(locale));
        for (const bool dark : {false, true}) {
            ui.theme.setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ui.theme.setAccentColor(*accent);
            auto root = test::loadRoot(ui, 1000, 720);
            ASSERT_TRUE(root.window);

            AccentColorParts accentParts;
            accentParts.primaryColor = [&] { return accent; };
            accentParts.dynamicColors = [] { return std::nullopt; };
            accentParts.setPrimaryColor = [&](std::optional<QColor> color) -> QCoro::Task<void> {
                accent = color;
                co_return;
            };
            accentParts.timers = &timers;
            auto dialog = openAccentColorDialog(ui.navigator, std::move(accentParts));
            save(root.window, shotName("accent-palette", dark, locale));
            ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("customTab")));
            save(root.window, shotName("accent-custom", dark, locale));
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return ui.navigator.openRoutes() == 0; }));
            accent = QColor(0xE91E63);

            DiagnosticsParts parts;
            parts.navigator = &ui.navigator;
            parts.notices = &ui.notices;
            parts.texts = &ui.texts;
            parts.log = &log;
            parts.settings = [&] { return settings; };
            parts.localIps = [] { return QStringList{QStringLiteral("192.168.1.10")}; };
            parts.executable = QStringLiteral("/usr/bin/couchwave");
            parts.arguments = [] { return QStringList{QStringLiteral("-startup")}; };
            parts.osName = QStringLiteral("Linux");
            parts.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm) 6.1.0");
            parts.localeName = QStringLiteral("en_US");
            parts.deviceInfo = [] { return QVariantMap{{QStringLiteral("name"), QStringLiteral("debian")}}; };
            parts.displays = [] {
                return QList<QVariantMap>{{{QStringLiteral("id"), 0}, {QStringLiteral("name"), QStringLiteral("eDP-1")},
                    {QStringLiteral("scaleFactor"), 1.0}}};
            };
            parts.copyToClipboard = [](const QString&) {};
            parts.resetStore = []() -> QCoro::Task<void> { co_return; };
            auto page = openDiagnosticsPage(ui.navigator, std::move(parts));
            save(root.window, shotName("diagnostics-log", dark, locale));
            ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("infoTab")));
            save(root.window, shotName("diagnostics-info", dark, locale));
            ui.navigator.popToRoot();
            ASSERT_TRUE(test::waitFor([&] { return ui.navigator.openRoutes() == 0; }));
        }
    }
    test::runTask(ui.texts.applyLocale(AppLocale::en));
    ui.theme.setThemeMode(QStringLiteral("light"));
    ui.theme.setAccentColor(QColor());
}

} // namespace
} // namespace couchwave
