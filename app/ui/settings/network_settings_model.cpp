#include "ui/settings/network_settings_model.h"

#include "core/settings_notifier.h"
#include "i18n/translations.h"
#include "ui/settings/settings_rules.h"
#include "ui/shell/notices.h"

#include <array>
#include <functional>

namespace couchwave {

NetworkSettingsModel::NetworkSettingsModel(SettingsNotifier& settings, Notices& notices, const Translations& texts,
    QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_notices(notices)
    , m_invalidRangeText(texts.networkSettings().invalidIpRange())
{
    const SettingsState& now = settings.state();
    m_portText = QString::number(now.port);
    m_groupText = multicastGroupText(now);
    m_rangeText = now.scanIpRange.value_or(QString());
    m_multicastScan = now.multicastScan;
    m_mdnsScan = now.mdnsScan;
    m_fullNetScan = now.fullNetScan;
}

void NetworkSettingsModel::save(const QString& portText, const QString& groupText, const QString& rangeText)
{
    runSave(portText, groupText, rangeText);
}

QCoro::Task<void> NetworkSettingsModel::runSave(QString portText, QString groupText, QString rangeText)
{
    const NetworkFormValues values = parseNetworkForm(portText, groupText, rangeText);
    // The route owns this model: once the dialog is gone, so is `this`, and every step is skipped.
    const RouteHandle handle = m_handle;
    SettingsNotifier& settings = m_settings;
    Notices& notices = m_notices;
    const QString invalidRange = m_invalidRangeText;
    const bool multicast = m_multicastScan;
    const bool mdns = m_mdnsScan;
    const bool scan = m_fullNetScan;
    const std::array<std::function<QCoro::Task<void>()>, 6> steps{
        [&] { return settings.setPort(values.port); },
        [&] { return settings.setMulticastGroup(values.group); },
        [&] { return settings.setMulticastPort(values.multicastPort); },
        [&] { return settings.setMulticastScan(multicast); },
        [&] { return settings.setMdnsScan(mdns); },
        [&] { return settings.setFullNetScan(scan); },
    };
    try {
        for (const auto& step : steps) {
            if (!handle.isOpen())
                co_return;
            auto storing = step();
            co_await storing;
        }
        if (!values.rangeValid) {
            notices.showError(invalidRange);
        } else if (handle.isOpen()) {
            auto storing = settings.setScanIpRange(
                values.range.isEmpty() ? std::nullopt : std::optional<QString>(values.range));
            co_await storing;
        }
    } catch (const std::exception& e) {
        // A failed write keeps the dialog open, so the user can try again.
        notices.showError(QString::fromUtf8(e.what()));
        co_return;
    }
    if (handle.isOpen())
        handle.close(values.port);
}

} // namespace couchwave
