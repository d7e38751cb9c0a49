#pragma once

#include "core/address_source.h"
#include "core/device_records.h"
#include "core/notifier.h"
#include "core/state_container.h"

#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

namespace couchwave {

// This device's private IPv4 addresses, in the order peers should try them. Read on
// refresh and again shortly after the network stops changing.
class NetworkStateNotifier final : public Notifier<NetworkState>
{
public:
    // A change usually comes as a burst (address removed, address added, route); read
    // once the burst is over.
    static constexpr std::chrono::milliseconds kChangeDebounce{400};

    explicit NetworkStateNotifier(std::unique_ptr<AddressSource> source,
        std::chrono::milliseconds changeDebounce = kChangeDebounce, QObject* parent = nullptr);

    // Starts watching for changes (the first time) and reads the addresses.
    NetworkState refresh();
    // Reads the addresses; an unchanged list keeps the current state and tells nobody.
    NetworkState recompute();

    const NetworkState& current() const { return state(); }
    // The addresses whose subnets the automatic sweep covers.
    const QStringList& legacyScanAddresses() const { return m_legacyScanAddresses; }

private:
    void onChanged();

    std::unique_ptr<AddressSource> m_source;
    QTimer m_debounce;
    bool m_watching = false;
    QStringList m_legacyScanAddresses;
};

// Reads the system's interfaces; starts with no addresses until the first refresh.
std::unique_ptr<NetworkStateNotifier> createNetworkStateNotifier(StateContainer& container);
inline constexpr Provider<NetworkStateNotifier> networkStateProvider{"networkStateProvider",
    &createNetworkStateNotifier};

} // namespace couchwave
