#include "wiring/media_tab_factory.h"

#include "core/core_providers.h"
#include "core/favorite_devices_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/command_client.h"
#include "protocol/this_device_notifier.h"
#include "ui/media/media_tab_model.h"
#include "ui/media/media_tab_rules.h"
#include "ui/media/quick_options_model.h"
#include "ui/settings/maker_links.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/remote_panel_factory.h"
#include "wiring/screen_sources.h"

#include <QDesktopServices>

#include <exception>

namespace couchwave {

namespace {

// A settings write that the screen does not wait for: a failed one shows its reason, as the
// settings screen's writes do, instead of vanishing with the task.
QCoro::Task<void> storeOrShowError(QCoro::Task<void> writing, Notices& notices)
{
    try {
        co_await writing;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
    }
}

} // namespace

// Each callback keeps its own copy of `s`.
std::unique_ptr<MediaTabModel> makeMediaTab(const ScreenSources& s)
{
    MediaTabModel::Parts parts;
    parts.inputs = [s] {
        const SettingsState& settings = s.settings.state();
        return MediaTabInputs{s.nearby.orderedDevices(), s.favorites.state(), settings.hideDeviceTypes,
            settings.hideUnpaired, s.thisDevice.state().deviceType, true};
    };
    parts.thisModel = [s] {
        const Device& self = s.thisDevice.state();
        return self.deviceModel.value_or(s.texts.deviceTypeLabel(self.deviceType));
    };
    parts.thisName = [s] { return s.thisDevice.state().alias; };
    parts.scanning = [s] { return s.nearby.state().scanningNow; };
    parts.scanNow = [s] { s.discovery.scanNow(); };
    parts.setHiddenTypes = [s](int bits) {
        storeOrShowError(s.settings.setHideDeviceTypes(hiddenDeviceTypes(bits)), s.notices);
    };
    parts.openEntry = [s](const DeviceListEntry& entry) {
        if (entry.paired)
            openRemotePanel(s, entry.favorite, entry.device, false);
        else
            s.commands.requestPairing(entry.device, true);
    };
    parts.openThisDevice = [s] {
        const Device device = s.thisDevice.state();
        openRemotePanel(s, thisDeviceEntry(device, s.texts.deviceTypeLabel(DeviceType::thisDevice)), device, true);
    };
    parts.openHelp = [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kUserGuide))); };
    auto model = std::make_unique<MediaTabModel>(std::move(parts), s.texts);
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{&s.nearby, &s.favorites, &s.settings, &s.thisDevice})
        QObject::connect(source, &NotifierBase::stateChanged, model.get(), &MediaTabModel::refresh);
    QObject::connect(&s.texts, &TranslationSettings::translationsChanged, model.get(), &MediaTabModel::refresh);
    return model;
}

void openQuickOptions(const ScreenSources& sources)
{
    SettingsNotifier* settings = &sources.settings;
    auto model = std::make_unique<QuickOptionsModel>(QuickOptionsModel::Parts{
        [settings] { return settings->state().saveHistory; },
        [settings, notices = &sources.notices](bool enabled) {
            storeOrShowError(settings->setSaveHistory(enabled), *notices);
        },
    });
    QObject::connect(settings, &NotifierBase::stateChanged, model.get(), &QuickOptionsModel::refresh);
    sources.navigator.open<bool>(Route::sheet(QStringLiteral("QuickOptionsSheet")).withModel(std::move(model)));
}

} // namespace couchwave
