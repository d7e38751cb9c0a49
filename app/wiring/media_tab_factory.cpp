#include "wiring/media_tab_factory.h"

#include "core/core_providers.h"
#include "core/favorite_devices_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/command_client.h"
#include "protocol/this_device_notifier.h"
#include "ui/maker_links.h"
#include "ui/media_tab_model.h"
#include "ui/media_tab_rules.h"
#include "ui/navigator.h"
#include "ui/quick_options_model.h"
#include "wiring/remote_panel_factory.h"

#include <QDesktopServices>

namespace couchwave {

std::unique_ptr<MediaTabModel> makeMediaTab(StateContainer& container)
{
    NearbyDevicesNotifier* nearby = &container.read(nearbyDevicesProvider);
    FavoriteDevicesNotifier* favorites = &container.read(favoriteDevicesProvider);
    SettingsNotifier* settings = &container.read(settingsProvider);
    ThisDeviceNotifier* self = &container.read(thisDeviceProvider);
    DiscoveryCoordinator* discovery = &container.read(discoveryCoordinatorProvider);
    CommandClient* commands = &container.read(commandClientProvider);
    const TranslationSettings* texts = &TranslationSettings::instance();
    MediaTabModel::Parts parts;
    parts.inputs = [=] {
        return MediaTabInputs{nearby->orderedDevices(), favorites->state(), settings->state().hideDeviceTypes,
            settings->state().hideUnpaired, self->state().deviceType, true};
    };
    parts.thisModel = [=] { return self->state().deviceModel.value_or(texts->deviceTypeLabel(self->state().deviceType)); };
    parts.thisName = [=] { return self->state().alias; };
    parts.scanning = [=] { return nearby->state().scanningNow; };
    parts.scanNow = [=] { discovery->scanNow(); };
    parts.setHiddenTypes = [=](int bits) { settings->setHideDeviceTypes(hiddenDeviceTypes(bits)); };
    parts.openEntry = [=, &container](const DeviceListEntry& entry) {
        if (entry.paired)
            openRemotePanel(container, entry.favorite, entry.device, false);
        else
            commands->requestPairing(entry.device, true);
    };
    parts.openThisDevice = [=, &container] {
        const Device device = self->state();
        openRemotePanel(container, thisDeviceEntry(device, texts->deviceTypeLabel(DeviceType::thisDevice)), device, true);
    };
    parts.openHelp = [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kUserGuide))); };
    auto model = std::make_unique<MediaTabModel>(std::move(parts), *texts);
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{nearby, favorites, settings, self})
        QObject::connect(source, &NotifierBase::stateChanged, model.get(), &MediaTabModel::refresh);
    QObject::connect(texts, &TranslationSettings::translationsChanged, model.get(), &MediaTabModel::refresh);
    return model;
}

void openQuickOptions(StateContainer& container)
{
    SettingsNotifier* settings = &container.read(settingsProvider);
    auto model = std::make_unique<QuickOptionsModel>(QuickOptionsModel::Parts{
        [settings] { return settings->state().saveHistory; },
        [settings](bool enabled) { settings->setSaveHistory(enabled); },
    });
    QObject::connect(settings, &NotifierBase::stateChanged, model.get(), &QuickOptionsModel::refresh);
    Navigator::instance().open<bool>(Route::sheet(QStringLiteral("QuickOptionsSheet")).withModel(std::move(model)));
}

} // namespace couchwave
