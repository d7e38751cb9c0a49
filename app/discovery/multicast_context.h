#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace couchwave {

// What the multicast service needs of the rest of the app: the settings, the server, this
// device's identity and the nearby-devices registry that verifies announcers. The app
// wires it to the state container; tests give their own.
class MulticastContext
{
public:
    virtual ~MulticastContext() = default;

    virtual bool discoverable() const = 0;
    // The running server's port; none while the server does not run.
    virtual std::optional<int> runningServerPort() const = 0;
    virtual int portSetting() const = 0;
    virtual std::optional<int> multicastPortSetting() const = 0;
    virtual QString multicastGroup() const = 0;
    virtual QString ownFingerprint() const = 0;

    // Notes that the fingerprint was announced with a valid port.
    virtual void markUdpSighting(const QString& fingerprint) = 0;
    // Runs the hello handshake with the announcer, which lists it only when it answers
    // with the expected fingerprint on the TLS layer and in its answer. Bounded per address
    // and in all, since the sender's address may be forged.
    virtual QCoro::Task<void> verifyAnnouncer(QString ip, int port, QString expectedFingerprint) = 0;
    // Removes the device listed at `ip` when its fingerprint matches and its endpoint no
    // longer answers with it; true when removed.
    virtual QCoro::Task<bool> removeAnnouncer(QString ip, QString fingerprint) = 0;
};

} // namespace couchwave
