/*
 * Pure rules for the pairing dialogs: turning typed address text into a probe target, and dropping
 * already paired devices from the nearby list.
 */
#include "ui/devices/pairing_rules.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace couchwave {

std::optional<ProbeAddress> probeAddressFor(const QString& typed, int defaultPort)
{
    const QStringList pieces = typed.split(QLatin1Char(':'));
    ProbeAddress address{pieces.first(), defaultPort};
    if (pieces.size() > 1) {
        static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
        const QString& piece = pieces.at(1);
        if (wholeNumber.match(piece).hasMatch()) {
            bool ok = false;
            const qlonglong port = piece.trimmed().toLongLong(&ok);
            if (!ok || port < 1 || port > 65535)
                return std::nullopt;
            address.port = int(port);
        }
    }
    // The probe's URL is built by its parts: a host it cannot carry is no address.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(address.host, QUrl::StrictMode);
    // In StrictMode a host with characters a URL host cannot hold leaves the URL invalid; an empty
    // host, as in ":8080", is refused too.
    if (address.host.isEmpty() || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return address;
}

QList<Device> unpairedDevices(const QList<Device>& nearby, const QList<FavoriteDevice>& paired)
{
    QList<Device> unpaired;
    for (const Device& device : nearby) {
        // Each nearby device is checked against every paired record, so the work grows with both
        // list sizes.
        const bool known = std::any_of(paired.begin(), paired.end(),
            [&](const FavoriteDevice& record) { return record.fingerprint == device.fingerprint; });
        if (!known)
            unpaired.append(device);
    }
    return unpaired;
}

} // namespace couchwave
