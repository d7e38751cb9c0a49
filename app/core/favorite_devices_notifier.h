#pragma once

#include "core/device_records.h"
#include "core/enums.h"
#include "core/notifier.h"
#include "core/preferences_store.h"
#include "core/save_chain.h"
#include "core/state_container.h"

#include <QCoroTask>
#include <QList>
#include <QLoggingCategory>
#include <QStringList>

#include <functional>
#include <optional>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcFavoriteDevices)

// The group under which an action is granted.
MediaPermission permissionOfAction(MediaAction action);
// What `device`'s record lets that peer do on this device.
bool isPermissionAllowed(const FavoriteDevice& device, MediaPermission permission);
bool isActionAllowed(const FavoriteDevice& device, MediaAction action);

// The paired devices, in the user's order, stored under "devices" as one JSON text each.
// Records are found by exact fingerprint. Every action is written and awaited before its
// list is published; a failed write fails the action and keeps the list. Actions run one
// after another, each from the list the previous one left.
class FavoriteDevicesNotifier final : public Notifier<QList<FavoriteDevice>>
{
public:
    static inline const QString kKey = QStringLiteral("devices");

    // Reads the stored list; the store must outlive the notifier.
    explicit FavoriteDevicesNotifier(PreferencesStore& store, QObject* parent = nullptr);

    // Each yields the list as stored after it.
    // Replaces the first record with the same fingerprint in place, else appends.
    QCoro::Task<QList<FavoriteDevice>> save(FavoriteDevice device);
    // Takes a verified device's alias, address and grants (its allow flags become the
    // record's remoteAllow flags) into the first record with its fingerprint; writes
    // nothing when there is none or nothing differs.
    QCoro::Task<QList<FavoriteDevice>> refresh(Device device);
    // Removes every record with the fingerprint; writes also when none was there.
    QCoro::Task<QList<FavoriteDevice>> remove(QString fingerprint);
    // Moves the record at `from` to `to`, shifting those between; throws std::out_of_range
    // when either index is outside the list.
    QCoro::Task<QList<FavoriteDevice>> move(int from, int to);

    std::optional<FavoriteDevice> find(const QString& fingerprint) const;

    // What this device grants a caller: an absent fingerprint or one without a record is
    // granted everything (the media routes still require a paired record).
    bool allows(const std::optional<QString>& fingerprint, MediaPermission permission) const;
    bool allowsPlayback(const std::optional<QString>& fp) const { return allows(fp, MediaPermission::playback); }
    bool allowsVolume(const std::optional<QString>& fp) const { return allows(fp, MediaPermission::volume); }
    bool allowsOpenUrl(const std::optional<QString>& fp) const { return allows(fp, MediaPermission::openUrl); }
    bool allowsOpenFile(const std::optional<QString>& fp) const { return allows(fp, MediaPermission::openFile); }
    bool allowsFullScreen(const std::optional<QString>& fp) const { return allows(fp, MediaPermission::fullScreen); }

private:
    using Change = std::function<std::optional<QList<FavoriteDevice>>(const QList<FavoriteDevice>&)>;

    // `change` computes the new list from the current one when the action's turn comes;
    // none means nothing to write.
    QCoro::Task<QList<FavoriteDevice>> apply(Change change);
    QCoro::Task<void> storeFavoriteDevices(const QList<FavoriteDevice>& devices);

    PreferencesStore& m_store;
    QStringList m_undecodable;
    SaveChain m_chain;
};

// Made over the store of persistenceProvider; starts with the stored list.
std::unique_ptr<FavoriteDevicesNotifier> createFavoriteDevicesNotifier(StateContainer& container);
inline constexpr Provider<FavoriteDevicesNotifier> favoriteDevicesProvider{"favoriteDevicesProvider",
    &createFavoriteDevicesNotifier};

} // namespace couchwave
