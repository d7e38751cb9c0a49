#pragma once

#include "core/notifier.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace couchwave {

class NearbyRegistry;
class NetworkLogNotifier;
class RunningServer;
struct FavoriteDevice;
struct NetworkState;
struct SettingsState;

// The discovery services as the coordinator drives them, each implemented by the service
// itself (MdnsService, MulticastService, NearbyScans); tests record the calls.
class MdnsOperations
{
public:
    virtual ~MdnsOperations() = default;

    virtual QCoro::Task<void> advertise(int port) = 0;
    virtual QCoro::Task<void> stopAdvertise() = 0;
    virtual QCoro::Task<void> browse() = 0;
    virtual QCoro::Task<void> stopBrowse() = 0;
};

class MulticastOperations
{
public:
    virtual ~MulticastOperations() = default;

    // Reads the interfaces afresh and runs the listener when this device is discoverable
    // and the multicast scan is on, else stops it; true when a listener runs afterwards.
    virtual QCoro::Task<bool> restartListener() = 0;
    // An announcement while this device is discoverable; not waited for, the service logs
    // its own failures.
    virtual void announcePresence(bool force, bool repeat) = 0;
};

class ScanOperations
{
public:
    virtual ~ScanOperations() = default;

    virtual QCoro::Task<void> recheckKnown(bool force) = 0;
    virtual QCoro::Task<void> probePaired(QList<FavoriteDevice> paired) = 0;
    virtual QCoro::Task<bool> sweepRange(QStringList excluded, int port, QString range) = 0;
    virtual QCoro::Task<void> sweepSubnet(QStringList excluded, QString localAddress, int port,
        std::optional<int> concurrency) = 0;
};

// What the coordinator decides by and drives, all owned elsewhere and outliving it.
struct DiscoverySources
{
    const Notifier<SettingsState>& settings;
    // This device's addresses; their /24 subnets are what the automatic sweep covers.
    const Notifier<NetworkState>& network;
    // The paired records, whose addresses are never swept.
    const Notifier<QList<FavoriteDevice>>& paired;
    const RunningServer& server;
    NearbyRegistry& registry;
    MdnsOperations& mdns;
    MulticastOperations& multicast;
    ScanOperations& scans;
    NetworkLogNotifier& networkLog;
};

} // namespace couchwave
