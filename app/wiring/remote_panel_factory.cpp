/*
 * Opens the remote-control panel as a sheet. It picks a target: either this device, through a
 * media back end, or a paired device, through the command client. It wraps the target and the
 * prompts in a panel model and hands that model to the navigator. The prompts are reached through
 * a raw pointer after the move, so they can be given the sheet's route once it opens.
 */
#include "wiring/remote_panel_factory.h"

#include "core/clock.h"
#include "core/favorite_devices_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "ui/media/paired_device_target.h"
#include "ui/media/remote_control_panel_model.h"
#include "ui/media/remote_panel_prompts.h"
#include "ui/media/this_device_media.h"
#include "ui/media/this_device_target.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/screen_sources.h"

#include <memory>

namespace couchwave {

void openRemotePanel(const ScreenSources& s, const FavoriteDevice& favorite, const Device& device, bool isThisDevice)
{
    std::unique_ptr<RemoteTarget> target;
    if (isThisDevice) {
        // This device's panel gets a fresh back end over the bridge from the container, shared
        // with the target.
        auto media = std::make_shared<BackEndMedia>(s.container.read(nativeMediaBridgeProvider), s.urls, s.settings,
            s.container.read(mediaIdTableProvider), s.history, screenPrompts(s));
        target = std::make_unique<ThisDeviceTarget>(favorite, device, std::move(media), s.texts);
    } else {
        target = std::make_unique<PairedDeviceTarget>(favorite, s.favorites, s.nearby, s.commands);
    }
    auto prompts = std::make_unique<NavigatorPanelPrompts>(s.navigator, s.settings, s.texts);
    // Given the sheet's route once it is open; the panel closes itself through it.
    NavigatorPanelPrompts* routeHolder = prompts.get();

    auto model = std::make_unique<RemoteControlPanelModel>(
        std::move(target), std::move(prompts), s.notices, s.texts, s.container.read(clockProvider));
    // The panel receives the three connections below, so they end when the sheet's model is
    // destroyed.
    RemoteControlPanelModel* panel = model.get();
    // The panel picks its own record and device out of every change of the two lists.
    QObject::connect(&s.nearby, &NotifierBase::stateChanged, panel, &RemoteControlPanelModel::refresh);
    QObject::connect(&s.favorites, &NotifierBase::stateChanged, panel, &RemoteControlPanelModel::refresh);
    // A language change only signals changed; it does not refresh the panel from the lists.
    QObject::connect(&s.texts, &TranslationSettings::translationsChanged, panel, &RemoteControlPanelModel::changed);
    auto opened = s.navigator.open<bool>(
        Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(std::move(model)));
    // routeHolder still points at the prompts, which the model now owns. The route arrives only
    // after open returns.
    routeHolder->setRoute(opened.handle);
}

} // namespace couchwave
