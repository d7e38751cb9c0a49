#include "wiring/accent_diagnostics_factory.h"

#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/network_log_notifier.h"
#include "core/network_state_notifier.h"
#include "core/persistence.h"
#include "core/settings_notifier.h"
#include "desktop/timer_source.h"
#include "i18n/translation_settings.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/screen_sources.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QWindow>

namespace couchwave {

AccentColorParts makeAccentColorParts(const ScreenSources& sources)
{
    SettingsNotifier* settings = &sources.settings;
    const std::optional<DynamicColors> dynamic = sources.container.read(dynamicColorsProvider);
    AccentColorParts parts;
    parts.primaryColor = [settings] { return settings->state().primaryColor; };
    parts.dynamicColors = [dynamic] { return dynamic; };
    parts.setPrimaryColor = [settings](std::optional<QColor> color) { return settings->setPrimaryColor(color); };
    parts.timers = &TimerSource::system();
    parts.watched = {settings};
    return parts;
}

QVariantMap linuxDeviceInfo()
{
    return {
        {QStringLiteral("name"), QSysInfo::productType()},
        {QStringLiteral("prettyName"), QSysInfo::prettyProductName()},
        {QStringLiteral("version"), QSysInfo::productVersion()},
        {QStringLiteral("kernelType"), QSysInfo::kernelType()},
        {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("architecture"), QSysInfo::currentCpuArchitecture()},
    };
}

QList<QVariantMap> displayInfos()
{
    QList<QVariantMap> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen* screen = screens.at(i);
        const QRect full = screen->geometry();
        const QRect visible = screen->availableGeometry();
        displays << QVariantMap{
            {QStringLiteral("id"), int(i)},
            {QStringLiteral("name"), screen->name()},
            {QStringLiteral("size"), QVariantMap{{QStringLiteral("width"), double(full.width())},
                                         {QStringLiteral("height"), double(full.height())}}},
            {QStringLiteral("visiblePosition"), QVariantMap{{QStringLiteral("dx"), double(visible.x())},
                                                    {QStringLiteral("dy"), double(visible.y())}}},
            {QStringLiteral("visibleSize"), QVariantMap{{QStringLiteral("width"), double(visible.width())},
                                                {QStringLiteral("height"), double(visible.height())}}},
            {QStringLiteral("scaleFactor"), screen->devicePixelRatio()},
        };
    }
    return displays;
}

namespace {

QString windowText()
{
    const QWindow* window = QGuiApplication::focusWindow();
    if (!window && !QGuiApplication::topLevelWindows().isEmpty())
        window = QGuiApplication::topLevelWindows().constFirst();
    if (!window)
        return QStringLiteral("-");
    return QStringLiteral("MediaQueryData(size: Size(%1.0, %2.0), devicePixelRatio: %3)")
        .arg(window->width())
        .arg(window->height())
        .arg(window->devicePixelRatio());
}

} // namespace

DiagnosticsParts makeDiagnosticsParts(const ScreenSources& sources)
{
    StateContainer& container = sources.container;
    SettingsNotifier* settings = &sources.settings;
    NetworkStateNotifier* network = &container.read(networkStateProvider);
    PreferencesStore* store = container.read(persistenceProvider).preferences.get();
    const QStringList arguments = container.read(launchArgumentsProvider);
    DiagnosticsParts parts;
    parts.navigator = &sources.navigator;
    parts.notices = &sources.notices;
    parts.texts = &sources.texts;
    parts.log = &container.read(networkLogProvider);
    parts.settings = [settings] { return settings->state(); };
    parts.localIps = [network] { return network->state().localIps; };
    parts.executable = QCoreApplication::applicationFilePath();
    parts.arguments = [arguments] { return arguments; };
    parts.osName = container.read(deviceInfoProvider).deviceModel;
    parts.osVersion = QSysInfo::prettyProductName() + u' ' + QSysInfo::kernelVersion();
    parts.localeName = QLocale::system().name();
    parts.deviceInfo = &linuxDeviceInfo;
    parts.displays = &displayInfos;
    parts.windowText = &windowText;
    parts.copyToClipboard = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    parts.resetStore = [store] { return store->resetAll(); };
    parts.watched = {settings, network};
    return parts;
}

} // namespace couchwave
