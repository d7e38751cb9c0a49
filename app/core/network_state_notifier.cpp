/*
 * Gathers this device's private IPv4 addresses from an AddressSource and publishes them as a
 * NetworkState. refresh asks the source to watch for changes once, then recompute reads the Wi-Fi
 * and interface addresses, keeps the private ones and orders them through mergeAddress. Change
 * events restart a single-shot timer, so one recompute follows a burst. The same list feeds the
 * published addresses and legacyScanAddresses.
 */
#include "core/network_state_notifier.h"

#include "core/system_address_source.h"

#include "core/network_addresses.h"

#include <exception>

namespace couchwave {
namespace {

struct Gathered
{
    QStringList localIps;
    QStringList legacyScan;
};

QString bracketed(const QStringList& addresses)
{
    return u'[' + addresses.join(QStringLiteral(", ")) + u']';
}

// A failure of either read is logged and counts as no address from that read, so the other read's
// addresses still come through.
Gathered gatherLocalAddresses(AddressSource& source)
{
    std::optional<QString> wifi;
    try {
        wifi = source.wifiAddress();
    } catch (const std::exception& e) {
        qCWarning(lcNetworkInfo).noquote() << "Failed to get wifi IP" << e.what();
    }
    // A non-private Wi-Fi address is dropped, so it neither leads nor enters the list.
    if (wifi && !isPrivateIpv4(*wifi))
        wifi.reset();

    QStringList kept;
    try {
        for (const QString& address : source.interfaceAddresses()) {
            if (isPrivateIpv4(address))
                kept.append(address);
        }
    } catch (const std::exception& e) {
        // Drops addresses kept before the throw, so a failure midway yields none from the
        // interfaces rather than a partial list.
        kept.clear();
        qCInfo(lcNetworkInfo).noquote() << "Failed to get network interfaces" << e.what();
    }

    const QStringList merged = mergeAddress(kept, wifi);
    return {merged, merged};
}

} // namespace

NetworkStateNotifier::NetworkStateNotifier(std::unique_ptr<AddressSource> source,
    std::chrono::milliseconds changeDebounce, QObject* parent)
    : Notifier(NetworkState{}, parent)
    , m_source(std::move(source))
{
    m_debounce.setSingleShot(true);
    // A coarse timer may fire early; the wait is meant as a lower bound.
    m_debounce.setTimerType(Qt::PreciseTimer);
    m_debounce.setInterval(changeDebounce);
    // The timer's recompute discards its returned state; listeners learn of a change through
    // stateChanged.
    connect(&m_debounce, &QTimer::timeout, this, [this] { recompute(); });
    connect(m_source.get(), &AddressSource::changed, this, &NetworkStateNotifier::onChanged);
}

NetworkState NetworkStateNotifier::refresh()
{
    if (!m_watching) {
        m_watching = true;
        // Later refreshes only read again, so the source is asked to watch just once.
        m_source->watchChanges();
    }
    return recompute();
}

NetworkState NetworkStateNotifier::recompute()
{
    Gathered gathered = gatherLocalAddresses(*m_source);
    // Updated on every read, even when the published state is left as it is.
    m_legacyScanAddresses = gathered.legacyScan;
    qCInfo(lcNetworkInfo).noquote() << QStringLiteral("Network state: ") + bracketed(gathered.localIps)
            + QStringLiteral(", legacy scan: ") + bracketed(gathered.legacyScan);

    // Until a stored state is marked initialized, each read stores its result; after that an equal
    // list returns without setState, so nobody is told.
    if (state().initialized && state().localIps == gathered.localIps)
        return state();
    setState(NetworkState{std::move(gathered.localIps), true});
    return state();
}

void NetworkStateNotifier::onChanged()
{
    // Every event restarts the wait, so a burst ends in one read.
    m_debounce.start();
}

std::unique_ptr<NetworkStateNotifier> createNetworkStateNotifier(StateContainer&)
{
    return std::make_unique<NetworkStateNotifier>(std::make_unique<SystemAddressSource>());
}

} // namespace couchwave
