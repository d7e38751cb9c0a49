/*
 * Keeps the paired-device list and the permission checks made against it. Each changing action
 * wraps a list transform in a Change and hands it to apply, which runs it on the SaveChain when
 * its turn comes. apply writes the result to the preferences store, together with the texts that
 * failed to decode at start-up, and only then publishes it with setState. A transform that returns
 * none skips both the write and the publish. find and allows read the published state, so a list
 * whose write is still pending is not visible to them.
 */
#include "core/favorite_devices_notifier.h"

#include "core/persistence.h"

#include "core/stored_records.h"

#include <stdexcept>

namespace couchwave {

Q_LOGGING_CATEGORY(lcFavoriteDevices, "FavoriteDevices")

namespace {

// Linear scan for the first record with the fingerprint; -1 means none, which save, refresh and
// find treat as absent.
qsizetype indexOf(const QList<FavoriteDevice>& devices, const QString& fingerprint)
{
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (devices[i].fingerprint == fingerprint)
            return i;
    }
    return -1;
}

} // namespace

MediaPermission permissionOfAction(MediaAction action)
{
    return permissionGroup(action);
}

bool isPermissionAllowed(const FavoriteDevice& device, MediaPermission permission)
{
    return device.allow.allows(permission);
}

bool isActionAllowed(const FavoriteDevice& device, MediaAction action)
{
    return isPermissionAllowed(device, permissionOfAction(action));
}

FavoriteDevicesNotifier::FavoriteDevicesNotifier(PreferencesStore& store, QObject* parent)
    : Notifier(QList<FavoriteDevice>{}, parent)
    , m_store(store)
{
    // Records that failed to decode are kept aside, so each later write hands them to storedTexts
    // along with the list.
    StoredRecords<FavoriteDevice> stored = readStoredRecords<FavoriteDevice>(store, kKey, lcFavoriteDevices());
    m_undecodable = std::move(stored.undecodable);
    setState(std::move(stored.records));
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::save(FavoriteDevice device)
{
    // The device is moved into the lambda because the chain may run it after save has returned.
    return apply([device = std::move(device)](const QList<FavoriteDevice>& current) {
        QList<FavoriteDevice> next = current;
        const qsizetype at = indexOf(next, device.fingerprint);
        // Only the first match is replaced; later duplicates of the fingerprint are left as they
        // are.
        if (at < 0)
            next.append(device);
        else
            next[at] = device;
        return std::optional(next);
    });
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::refresh(Device device)
{
    return apply([device = std::move(device)](
                     const QList<FavoriteDevice>& current) -> std::optional<QList<FavoriteDevice>> {
        const qsizetype at = indexOf(current, device.fingerprint);
        if (at < 0)
            return std::nullopt;
        // Fields other than alias, ip, port and remoteAllow, including this device's own allow
        // flags for the peer, are kept from the record.
        FavoriteDevice updated = current[at];
        updated.alias = device.alias;
        updated.ip = device.ip;
        updated.port = device.port;
        updated.remoteAllow = device.allow;
        // Comparing after the copy lets an unchanged discovery skip the write: a peer seen again
        // with the same address and grants causes no store call.
        if (updated == current[at])
            return std::nullopt;
        QList<FavoriteDevice> next = current;
        next[at] = updated;
        return next;
    });
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::remove(QString fingerprint)
{
    return apply([fingerprint = std::move(fingerprint)](const QList<FavoriteDevice>& current) {
        QList<FavoriteDevice> next = current;
        // Unlike save, this drops every record with the fingerprint, and it always returns a list,
        // so even a removal that finds nothing rewrites the store.
        next.removeIf([&](const FavoriteDevice& d) { return d.fingerprint == fingerprint; });
        return std::optional(next);
    });
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::move(int from, int to)
{
    return apply([from, to](const QList<FavoriteDevice>& current) {
        // The bounds are checked against the list as it is when the action's turn comes. With
        // three records, move(2, 0) is valid and move(3, 0) throws.
        const auto inside = [&](int index) { return index >= 0 && index < current.size(); };
        if (!inside(from) || !inside(to)) {
            // The throw leaves the transform before anything is written or published, so both the
            // store and the list stay as they were.
            throw std::out_of_range(QStringLiteral("Cannot move a paired device from %1 to %2 in a list of %3")
                                        .arg(from)
                                        .arg(to)
                                        .arg(current.size())
                                        .toStdString());
        }
        QList<FavoriteDevice> next = current;
        // QList::move shifts the records between the two indexes; for [A, B, C], move(0, 2) gives
        // [B, C, A].
        next.move(from, to);
        return std::optional(next);
    });
}

std::optional<FavoriteDevice> FavoriteDevicesNotifier::find(const QString& fingerprint) const
{
    const qsizetype at = indexOf(state(), fingerprint);
    if (at < 0)
        return std::nullopt;
    return state()[at];
}

bool FavoriteDevicesNotifier::allows(const std::optional<QString>& fingerprint, MediaPermission permission) const
{
    // A caller without a fingerprint is granted every group.
    if (!fingerprint)
        return true;
    const std::optional<FavoriteDevice> device = find(*fingerprint);
    // A fingerprint with no record is also granted; only a record can refuse.
    return !device || isPermissionAllowed(*device, permission);
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::apply(Change change)
{
    // state() is read only when the chain runs this lambda, so queued actions each start from the
    // list the previous one published.
    return m_chain.run([this, change = std::move(change)]() -> QCoro::Task<QList<FavoriteDevice>> {
        std::optional<QList<FavoriteDevice>> next = change(state());
        // With no change, the caller gets the current list and nothing is written.
        if (!next)
            co_return state();
        try {
            auto storing = storeFavoriteDevices(*next);
            co_await storing;
        } catch (const PreferencesError& e) {
            // Refreshes from discovery are not awaited: their failure is seen only here.
            qCWarning(lcFavoriteDevices).noquote() << "Failed to store the paired devices:" << e.what();
            // Rethrowing fails the caller's task as well, and setState below is skipped, so the
            // published list stays unchanged.
            throw;
        }
        // The list is published only after the write has succeeded.
        setState(std::move(*next));
        co_return state();
    });
}

QCoro::Task<void> FavoriteDevicesNotifier::storeFavoriteDevices(const QList<FavoriteDevice>& devices)
{
    return m_store.setStringList(kKey, storedTexts(devices, m_undecodable));
}

std::unique_ptr<FavoriteDevicesNotifier> createFavoriteDevicesNotifier(StateContainer& container)
{
    // The notifier keeps a reference to persistenceProvider's preferences store, so the container
    // must keep that store alive for as long as the notifier.
    return std::make_unique<FavoriteDevicesNotifier>(*container.read(persistenceProvider).preferences);
}

} // namespace couchwave
