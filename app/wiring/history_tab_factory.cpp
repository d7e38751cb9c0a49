#include "wiring/history_tab_factory.h"

#include "core/core_providers.h"
#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/platform_channel.h"
#include "core/settings_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/command_client.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/this_device_notifier.h"
#include "protocol/url_launcher.h"
#include "ui/accessibility_permission.h"
#include "ui/date_time_formatter.h"
#include "ui/history_filters.h"
#include "ui/history_repeat.h"
#include "ui/history_tab_model.h"
#include "ui/navigator.h"
#include "ui/snackbar_service.h"

namespace couchwave {

HistoryTab::HistoryTab(StateContainer& container)
    : m_filter(std::make_unique<HistoryFilterSelection>())
    , m_formatter(std::make_unique<IcuDateTimeFormatter>())
    , m_remote(std::make_unique<CommandClientCommands>(container.read(commandClientProvider)))
    // The tab's own bridge, as the routes have theirs.
    , m_bridge(std::make_unique<NativeMediaBridge>(PlatformChannel::shared()))
{
    SettingsNotifier& settings = container.read(settingsProvider);
    ThisDeviceNotifier& thisDevice = container.read(thisDeviceProvider);
    m_repeater = std::make_unique<HistoryRepeater>(HistoryRepeatParts{
        .remote = *m_remote,
        .bridge = *m_bridge,
        .urls = container.read(urlLauncherProvider),
        .history = container.read(historyProvider),
        .mediaIds = MediaIdTable::shared(),
        .notices = SnackbarService::instance(),
        .thisDevice = [&thisDevice] { return thisDevice.state(); },
        .mediaLibrary =
            [&settings] {
                const SettingsState& state = settings.state();
                return MediaLibrarySettings{state.mediaFolders, state.mediaFileExtensions};
            },
        .texts = [] { return TranslationSettings::instance().currentTranslations(); },
        .accessibilityError = [](NativeMediaException error) { return handleAccessibilityError(std::move(error)); },
    });
    m_model = std::make_unique<HistoryTabModel>(HistoryTabParts{
        .history = container.read(historyProvider),
        .favorites = container.read(favoriteDevicesProvider),
        .nearby = &container.read(nearbyDevicesProvider),
        .repeater = *m_repeater,
        .filterSelection = *m_filter,
        .navigator = Navigator::instance(),
        .notices = SnackbarService::instance(),
        .texts = TranslationSettings::instance(),
        .formatter = *m_formatter,
    });
}

// The model goes first: it holds on to the rest.
HistoryTab::~HistoryTab()
{
    m_model.reset();
    m_repeater.reset();
}

} // namespace couchwave
