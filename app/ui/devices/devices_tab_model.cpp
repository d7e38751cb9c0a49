/*
 * Drives the devices tab: it turns the paired-device list into QML rows and runs the tab's
 * actions. Each public action starts a detached coroutine through runDetached. That coroutine
 * opens a dialog through the navigator, then calls the paired list or the network, and wraps those
 * calls in attempt so that a failure is logged and shown as a notice. QPointer guards check after
 * each await that the model still exists.
 */
#include "ui/devices/devices_tab_model.h"

#include "core/device_records.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/this_device_notifier.h"
#include "ui/devices/paired_device_list.h"
#include "ui/devices/permission_editor_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

#include <exception>

namespace couchwave {

Q_LOGGING_CATEGORY(lcDevicesTab, "DevicesTab")

DevicesTabModel::DevicesTabModel(std::unique_ptr<PairedDeviceList> paired, std::unique_ptr<DevicesTabNetwork> network,
    const ThisDeviceNotifier& thisDevice, const SettingsNotifier& settings, PermissionEditorSystem system,
    Navigator& navigator, Notices& notices, const TranslationSettings& texts, QObject* parent)
    : QObject(parent)
    , m_paired(std::move(paired))
    , m_network(std::move(network))
    , m_thisDevice(thisDevice)
    , m_settings(settings)
    , m_system(std::move(system))
    , m_navigator(navigator)
    , m_notices(notices)
    , m_texts(texts)
    , m_devices(std::make_unique<QList<FavoriteDevice>>())
{
    // Builds the first rows so that QML has the list before any change signal.
    refresh();
}

DevicesTabModel::~DevicesTabModel() = default;

void DevicesTabModel::refresh()
{
    QList<FavoriteDevice> devices = m_paired->devices();
    const QString name = m_thisDevice.state().alias;
    // Skips the rebuild and the changed signal when neither the records nor this device's alias
    // differ from the last refresh.
    if (devices == *m_devices && name == m_thisName)
        return;
    QVariantList rows;
    rows.reserve(devices.size());
    for (const FavoriteDevice& device : devices) {
        rows.append(QVariantMap{{QStringLiteral("id"), device.id},
            {QStringLiteral("name"), device.editedAlias.value_or(device.alias)},
            {QStringLiteral("deviceType"), int(device.deviceType)}});
    }
    *m_devices = std::move(devices);
    m_rows = std::move(rows);
    m_thisName = name;
    Q_EMIT changed();
}

const FavoriteDevice* DevicesTabModel::recordAt(int row) const
{
    // A negative or out-of-range row gives null, which each run coroutine treats as nothing to do.
    return row >= 0 && row < m_devices->size() ? &m_devices->at(row) : nullptr;
}

QCoro::Task<bool> DevicesTabModel::attempt(const char* what, QCoro::Task<void> action)
{
    // The model may be destroyed while the action is awaited; the warning is still logged, but the
    // notice is shown only if the model survives.
    QPointer<DevicesTabModel> self(this);
    QString reason;
    try {
        co_await action;
        co_return true;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    qCWarning(lcDevicesTab).noquote() << what << "failed:" << reason;
    if (self)
        m_notices.showError(reason);
    co_return false;
}

void DevicesTabModel::renameThisDevice()
{
    runDetached(runRename(),
        lcDevicesTab(), QStringLiteral("Renaming a paired device failed:"), errorNotice(m_notices));
}

QCoro::Task<void> DevicesTabModel::runRename()
{
    QPointer<DevicesTabModel> self(this);
    const QString current = m_settings.state().deviceName;
    // The port is read before the dialog opens, so a port change made while the dialog is open is
    // not used.
    const int port = m_settings.state().port;
    auto asked = m_navigator.open<QString>(Route::dialog(QStringLiteral("TextInputDialog"))
            .with(QStringLiteral("title"), m_texts.currentTranslations().settings().deviceName())
            .with(QStringLiteral("initialText"), current));
    const std::optional<QString> answer = co_await asked.result;
    // Nothing is sent when the model is gone, the dialog was dismissed, or the name is empty or
    // unchanged.
    if (!self || !answer || answer->isEmpty() || *answer == current)
        co_return;
    auto renaming = attempt("Renaming this device", m_network->renameThisDevice(*answer, port));
    co_await renaming;
}

void DevicesTabModel::reorder(int from, int to)
{
    runDetached(runReorder(from, to),
        lcDevicesTab(), QStringLiteral("Moving a paired device failed:"), errorNotice(m_notices));
}

QCoro::Task<void> DevicesTabModel::runReorder(int from, int to)
{
    if (from == to)
        co_return;
    QPointer<DevicesTabModel> self(this);
    auto moving = attempt("Moving a paired device", m_paired->move(from, to));
    const bool moved = co_await moving;
    // The list takes the stored order again.
    if (!moved && self)
        Q_EMIT changed();
}

void DevicesTabModel::confirmRemove(int row)
{
    runDetached(runRemove(row),
        lcDevicesTab(), QStringLiteral("Removing a paired device failed:"), errorNotice(m_notices));
}

QCoro::Task<void> DevicesTabModel::runRemove(int row)
{
    // The record is looked up before the dialog opens, and its fingerprint and name are copied,
    // because refresh can replace m_devices while the dialog is open.
    const FavoriteDevice* shown = recordAt(row);
    if (!shown)
        co_return;
    const QString fingerprint = shown->fingerprint;
    const QString name = shown->editedAlias.value_or(shown->alias);
    QPointer<DevicesTabModel> self(this);
    const auto& common = m_texts.currentTranslations().common();
    auto asked = m_navigator.open<bool>(Route::dialog(QStringLiteral("ConfirmDialog"))
            .with(QStringLiteral("title"), common.deleteNamedConfirm(name))
            .with(QStringLiteral("message"), common.cannotBeUndone()));
    const std::optional<bool> confirmed = co_await asked.result;
    if (!self || !confirmed.value_or(false))
        co_return;
    // Removal goes by fingerprint rather than row, so it reaches the device that was shown even if
    // the list changed meanwhile.
    auto removing = attempt("Removing a paired device", m_paired->remove(fingerprint));
    co_await removing;
}

void DevicesTabModel::editPermissions(int row)
{
    runDetached(runEditPermissions(row),
        lcDevicesTab(), QStringLiteral("Changing the permissions failed:"), errorNotice(m_notices));
}

QCoro::Task<void> DevicesTabModel::runEditPermissions(int row)
{
    const FavoriteDevice* shown = recordAt(row);
    if (!shown)
        co_return;
    // The record is copied for the same reason, and also to compare the grants afterwards.
    const FavoriteDevice before = *shown;
    QPointer<DevicesTabModel> self(this);
    // The editor hands its record over on "OK", before its route answers.
    auto edited = std::make_shared<std::optional<FavoriteDevice>>();
    // The callback holds the shared optional by value, so it stays valid however long the editor
    // lives.
    auto editor = std::make_unique<PermissionEditorModel>(before, m_system.desktop, m_system.systemName,
        [edited](const FavoriteDevice& answer) { *edited = answer; });
    auto opened = m_navigator.open<bool>(
        Route::dialog(QStringLiteral("PermissionEditorDialog")).withModel(std::move(editor)));
    const std::optional<bool> ok = co_await opened.result;
    // Stops when the model is gone, the dialog was not confirmed, or the editor never delivered a
    // record.
    if (!self || !ok.value_or(false) || !*edited)
        co_return;
    const FavoriteDevice answer = **edited;
    auto saving = attempt("Saving a paired device", m_paired->save(answer));
    // A failed save skips the announcement; attempt has already shown the error.
    if (!co_await saving || !self)
        co_return;
    // Only the grants concern the peer; a name or hiding it is this device's own business.
    if (answer.allow == before.allow)
        co_return;
    // This call is not wrapped in attempt, so its failure propagates to runDetached's error
    // handling.
    auto announcing = m_network->announceGrants(answer);
    co_await announcing;
}

} // namespace couchwave
