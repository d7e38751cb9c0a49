/*
 * Opens the accent colour dialog and the diagnostics page from the settings screen's sources. Each
 * is started with runDetached, which gets the init logging category, a message prefix and an error
 * notice built from the sources' notices. The diagnostics page gets a set of system facts gathered
 * when it opens, combining Qt's system queries with values read from the state container.
 */
#include "wiring/accent_diagnostics_factory.h"

#include "ui/shell/notices.h"
#include "core/logging.h"
#include "core/detached_task.h"
#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/network_log_notifier.h"
#include "core/network_state_notifier.h"
#include "core/persistence.h"
#include "core/settings_notifier.h"
#include "desktop/timer_source.h"
#include "i18n/translation_settings.h"
#include "ui/settings/accent_color_dialog.h"
#include "ui/settings/accent_color_setting.h"
#include "ui/settings/diagnostics_page.h"
#include "ui/settings/display_report.h"
#include "ui/shell/clipboard.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/screen_sources.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSysInfo>

namespace couchwave {

void openAccentColor(const ScreenSources& sources)
{
    // A new StoredAccentColor over the settings is made on each open; the dynamic colours and the
    // timer source are read from the container at that moment.
    runDetached(openAccentColorDialog(sources.navigator, std::make_shared<StoredAccentColor>(sources.settings),
                    sources.container.read(dynamicColorsProvider), sources.container.read(timerSourceProvider)),
        lcInit(), QStringLiteral("The accent colour dialog failed:"), errorNotice(sources.notices));
}

QVariantMap linuxDeviceInfo()
{
    // Each key maps to one QSysInfo query, and the values are queried on every call rather than
    // kept.
    return {
        {QStringLiteral("name"), QSysInfo::productType()},
        {QStringLiteral("prettyName"), QSysInfo::prettyProductName()},
        {QStringLiteral("version"), QSysInfo::productVersion()},
        {QStringLiteral("kernelType"), QSysInfo::kernelType()},
        {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("architecture"), QSysInfo::currentCpuArchitecture()},
    };
}

void openDiagnostics(const ScreenSources& sources)
{
    StateContainer& container = sources.container;
    // The facts are gathered once, at opening, and moved into the model. osName comes from the
    // device info's deviceModel, while osVersion joins the pretty product name and the kernel
    // version with one space, so a kernel "6.1.0" gives "<pretty name> 6.1.0".
    SystemFacts facts{
        .executable = QCoreApplication::applicationFilePath(),
        .arguments = container.read(launchArgumentsProvider),
        .osName = container.read(deviceInfoProvider).deviceModel,
        .osVersion = QSysInfo::prettyProductName() + u' ' + QSysInfo::kernelVersion(),
        .localeName = QLocale::system().name(),
        .deviceInfo = linuxDeviceInfo(),
    };
    // The model takes ownership of the display report and the clipboard. The persistence
    // provider's preferences are dereferenced here, so they must hold a value before the page is
    // opened.
    runDetached(openDiagnosticsPage(sources.navigator,
                    std::make_unique<DiagnosticsModel>(sources.navigator, sources.notices, sources.texts,
                        container.read(networkLogProvider), sources.settings, container.read(networkStateProvider),
                        *container.read(persistenceProvider).preferences, std::move(facts),
                        std::make_unique<ScreenDisplayReport>(), std::make_unique<SystemClipboard>())),
        lcInit(), QStringLiteral("The diagnostics page failed:"), errorNotice(sources.notices));
}

} // namespace couchwave
