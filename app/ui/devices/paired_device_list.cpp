/*
 * Backs the devices tab's paired list with the stored favorites: reads give the notifier's current
 * state, and each change is forwarded to the notifier.
 */
#include "ui/devices/paired_device_list.h"

#include "core/favorite_devices_notifier.h"

namespace couchwave {
namespace {

QCoro::Task<void> stored(QCoro::Task<QList<FavoriteDevice>> action)
{
    // Only completion, or the failure the notifier's task throws, reaches the caller; the list
    // that task yields is dropped.
    auto storing = std::move(action);
    co_await storing;
}

} // namespace

QList<FavoriteDevice> StoredPairedDevices::devices() const
{
    return m_favorites.state();
}

QCoro::Task<void> StoredPairedDevices::move(int from, int to)
{
    return stored(m_favorites.move(from, to));
}

QCoro::Task<void> StoredPairedDevices::remove(QString fingerprint)
{
    return stored(m_favorites.remove(std::move(fingerprint)));
}

QCoro::Task<void> StoredPairedDevices::save(FavoriteDevice record)
{
    return stored(m_favorites.save(std::move(record)));
}

} // namespace couchwave
