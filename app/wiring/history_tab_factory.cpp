/*
 * Assembles the history tab in dependency order. First come a filter selection, a date formatter,
 * and remote commands over the command client. Then the tab's own media bridge, the media back end
 * over it, the repeater that replays entries, and the model on top. The destructor takes the model
 * and the repeater down before the rest.
 */
#include "wiring/history_tab_factory.h"

#include "core/clock.h"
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
#include "ui/controls/date_time_formatter.h"
#include "ui/history/history_filters.h"
#include "ui/history/history_repeat.h"
#include "ui/history/history_tab_model.h"
#include "ui/media/this_device_media.h"
#include "ui/shell/accessibility_permission.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/media_providers.h"
#include "wiring/screen_sources.h"

namespace couchwave {

HistoryTab::HistoryTab(const ScreenSources& sources)
    : m_filter(std::make_unique<HistoryFilterSelection>())
    , m_formatter(std::make_unique<IcuDateTimeFormatter>())
    , m_remote(std::make_unique<CommandClientCommands>(sources.commands))
    // The tab's own bridge, as the routes have theirs.
    , m_bridge(std::make_unique<NativeMediaBridge>(
          sources.container.read(platformChannelProvider), sources.container.read(clockProvider)))
{
    // Built in the body because it needs the bridge from the initializer list.
    m_media = std::make_unique<BackEndMedia>(*m_bridge, sources.urls, sources.settings,
        sources.container.read(mediaIdTableProvider), sources.history, screenPrompts(sources));
    m_repeater
        = std::make_unique<HistoryRepeater>(*m_remote, *m_media, sources.thisDevice, sources.notices, sources.texts);
    m_model = std::make_unique<HistoryTabModel>(sources.history, sources.favorites, &sources.nearby, *m_repeater,
        *m_filter, sources.navigator, sources.notices, sources.texts, *m_formatter);
}

// The model goes first: it holds on to the rest.
HistoryTab::~HistoryTab()
{
    // The model refers to the repeater, and the repeater to the media and the remote commands.
    // Resetting them here fixes the order: model, then repeater, then the members.
    m_model.reset();
    m_repeater.reset();
}

} // namespace couchwave
