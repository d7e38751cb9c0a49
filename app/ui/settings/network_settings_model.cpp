/*
 * Backs the network dialog. The constructor copies the current settings into the text fields and
 * the flags, and save parses the typed texts into one NetworkSettingsChange that it writes through
 * the settings notifier. After its first wait the save uses only copies in its frame and the
 * shared SaveProgress, so it can finish after the route destroys the model. SaveProgress's
 * one-shot hands the stored port to whoever awaits storedPort; it is closed empty if the model
 * goes with no save in flight.
 */
#include "ui/settings/network_settings_model.h"

#include "core/detached_task.h"
#include "core/settings_notifier.h"
#include "i18n/translations.h"
#include "ui/settings/settings_rules.h"
#include "ui/shell/notices.h"


namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcSettingsPage)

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
    // With no stored range the field starts empty.
    m_rangeText = now.scanIpRange.value_or(QString());
    m_multicastScan = now.multicastScan;
    m_mdnsScan = now.mdnsScan;
    m_fullNetScan = now.fullNetScan;
}

NetworkSettingsModel::~NetworkSettingsModel()
{
    // Marks the model as gone. With no save in flight the one-shot is closed now, so storedPort
    // waiters get none; otherwise the running save settles it.
    m_progress->modelGone = true;
    if (m_progress->saving == 0)
        m_progress->stored.close();
}

void NetworkSettingsModel::save(const QString& portText, const QString& groupText, const QString& rangeText)
{
    runDetached(runSave(portText, groupText, rangeText), lcSettingsPage(), QStringLiteral("Saving the network settings failed:"),
        errorNotice(m_notices));
}

QCoro::Task<void> NetworkSettingsModel::runSave(QString portText, QString groupText, QString rangeText)
{
    // Parsed before any wait, while the model is still alive.
    const NetworkFormValues values = parseNetworkForm(portText, groupText, rangeText);
    // The route owns this model and may close while the values are written: from the first
    // wait on, only what the frame holds is used.
    const RouteHandle handle = m_handle;
    Notices& notices = m_notices;
    const QString invalidRange = m_invalidRangeText;
    const std::shared_ptr<SaveProgress> progress = m_progress;
    NetworkSettingsChange change;
    change.port = values.port;
    change.multicastGroup = values.group;
    change.multicastPort = values.multicastPort;
    change.multicastScan = m_multicastScan;
    change.mdnsScan = m_mdnsScan;
    change.fullNetScan = m_fullNetScan;
    // Only a valid range is stored; an invalid one still lets the other values be written,
    // followed by an error notice.
    change.storesRange = values.rangeValid;
    if (!values.range.isEmpty())
        change.scanIpRange = values.range;

    // Counted before the write starts, so the destructor knows a save is pending.
    ++progress->saving;
    auto storing = m_settings.setNetwork(change);
    try {
        co_await storing;
    } catch (const std::exception& e) {
        // A failed write stores nothing and keeps the dialog open, so the user can try again.
        --progress->saving;
        // If the model was destroyed during this failed write and no other save remains, the
        // one-shot is closed so waiters get none.
        if (progress->modelGone && progress->saving == 0)
            progress->stored.close();
        notices.showError(QString::fromUtf8(e.what()));
        co_return;
    }
    --progress->saving;
    // Set even when the model is gone, so the opener's storedPort wait still gets the port and can
    // apply it.
    progress->stored.set(values.port);
    if (!values.rangeValid)
        notices.showError(invalidRange);
    // Only a route that is still open is closed, and it answers with the parsed port.
    if (handle.isOpen())
        handle.close(values.port);
}

} // namespace couchwave
