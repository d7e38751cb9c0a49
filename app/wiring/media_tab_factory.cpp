/*
 * Builds the media tab's model over two adapters onto the running application's sources. One reads
 * the nearby, paired and this device's state and stores the device-type filter. The other turns
 * taps into the remote panel, pairing or the user guide. The model is refreshed on a change of any
 * of the four notifiers or of the language, and reads its inputs again through the source. The
 * quick-options sheet is opened here too, with its own model handed to the navigator.
 */
#include "wiring/media_tab_factory.h"

#include "core/detached_task.h"
#include "core/logging.h"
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
#include "ui/media/media_tab_source.h"
#include "ui/media/quick_options_model.h"
#include "ui/settings/maker_links.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"
#include "ui/shell/snackbar_service.h"
#include "ui/shell/write_or_show.h"
#include "wiring/remote_panel_factory.h"
#include "wiring/screen_sources.h"

#include <QDesktopServices>

namespace couchwave {

namespace {

// The running application's devices and settings. `s` names what the container owns.
class AppMediaTabSource final : public MediaTabSource
{
public:
    explicit AppMediaTabSource(const ScreenSources& s) : m_s(s) {}

    MediaTabInputs inputs() const override
    {
        // Read anew at each call, so the inputs carry the filter settings as they are at the
        // refresh.
        const SettingsState& settings = m_s.settings.state();
        return MediaTabInputs{m_s.nearby.orderedDevices(), m_s.favorites.state(), settings.hideDeviceTypes,
            settings.hideUnpaired, m_s.thisDevice.state().deviceType, true};
    }
    QString thisModel() const override
    {
        const Device& self = m_s.thisDevice.state();
        // A device with no stored model is shown by the label of its type, in the current
        // language.
        return self.deviceModel.value_or(m_s.texts.deviceTypeLabel(self.deviceType));
    }
    QString thisName() const override { return m_s.thisDevice.state().alias; }
    bool scanning() const override { return m_s.nearby.state().scanningNow; }
    void scanNow() override
    {
        // The scan runs detached; a failure is only logged, under the nearby devices' category.
        runDetached(m_s.discovery.scanNow(), lcNearbyDevices(), QStringLiteral("Scanning failed:"));
    }
    void setHiddenTypes(int bits) override
    {
        // The view passes the hidden types as bits; hiddenDeviceTypes converts them before they
        // are stored.
        runDetached(writeOrShowError(m_s.settings.setHideDeviceTypes(hiddenDeviceTypes(bits)), m_s.notices), lcInit(),
            QStringLiteral("Storing the device-type filter failed:"));
    }

private:
    const ScreenSources m_s;
};

class AppMediaTabRoutes final : public MediaTabRoutes
{
public:
    explicit AppMediaTabRoutes(const ScreenSources& s) : m_s(s) {}

    void openEntry(const DeviceListEntry& entry) override
    {
        // A paired entry opens the remote panel for its stored record. An unpaired one starts
        // pairing instead.
        if (entry.paired)
            openRemotePanel(m_s, entry.favorite, entry.device, false);
        else
            m_s.commands.startPairing(entry.device, true);
    }
    void openThisDevice() override
    {
        const Device device = m_s.thisDevice.state();
        // This device has no paired record, so one is made from its own state and labelled with
        // the this-device type.
        openRemotePanel(m_s, thisDeviceEntry(device, m_s.texts.deviceTypeLabel(DeviceType::thisDevice)), device, true);
    }
    void openHelp() override { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kUserGuide))); }

private:
    const ScreenSources m_s;
};

} // namespace

std::unique_ptr<MediaTabModel> makeMediaTab(const ScreenSources& s)
{
    auto model = std::make_unique<MediaTabModel>(
        std::make_unique<AppMediaTabSource>(s), std::make_unique<AppMediaTabRoutes>(s), s.texts);
    // The model is the receiver, so each connection ends when the model is destroyed.
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{&s.nearby, &s.favorites, &s.settings, &s.thisDevice})
        QObject::connect(source, &NotifierBase::stateChanged, model.get(), &MediaTabModel::refresh);
    QObject::connect(&s.texts, &TranslationSettings::translationsChanged, model.get(), &MediaTabModel::refresh);
    return model;
}

void openQuickOptions(const ScreenSources& sources)
{
    sources.navigator.open<bool>(Route::sheet(QStringLiteral("QuickOptionsSheet"))
            .withModel(std::make_unique<QuickOptionsModel>(sources.settings, sources.notices)));
}

} // namespace couchwave
