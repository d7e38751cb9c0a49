#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace couchwave {

// The network state's logger, "NetworkInfo".
Q_DECLARE_LOGGING_CATEGORY(lcNetworkInfo)

// Where this device's addresses come from: the real interfaces (SystemAddressSource) or,
// in tests, a list the test sets.
class AddressSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The IPv4 address of the Wi-Fi interface, none without one. May throw.
    virtual std::optional<QString> wifiAddress() = 0;
    // Every interface's IPv4 addresses, interface by interface. May throw.
    virtual QStringList interfaceAddresses() = 0;
    // Starts reporting address changes through changed(); called once.
    virtual void watchChanges() = 0;

Q_SIGNALS:
    // An address was added or removed somewhere; one event per change.
    void changed();
};

} // namespace couchwave
