// A resolved mDNS record as anyone on the network can advertise it: its TXT data read
// into attributes, then verified the way browsing verifies every record, against
// handshakes that never answer and one device this one already knows.
//
// Input: two bytes of advertised port, then the TXT record's wire form (length-prefixed
// strings).
#include "core/clock.h"
#include "core/network_log_notifier.h"
#include "discovery/mdns_record.h"
#include "discovery/mdns_verifier.h"
#include "discovery/nearby_registry.h"
#include "fuzz_support.h"

#include <avahi-common/strlst.h>

using namespace couchwave;
using couchwave::fuzz::check;

namespace {

const QString kOwnFingerprint = QString(40, u'a');
const QString kKnownFingerprint = QString(40, u'b');
const QStringList kLocalIps{QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.2")};

class UnansweredRegistry final : public NearbyRegistry
{
public:
    bool isDiscoveryEnabled() const override { return true; }
    bool isScanning() const override { return false; }
    void setScanning(bool) override {}
    QCoro::Task<std::optional<Device>> connectEndpoint(QString ip, int port,
        std::optional<QString> expectedFingerprint, bool) override
    {
        check(isIpv4Text(ip), "a handshake goes only to an IPv4 address");
        check(port == advertisedPort, "a handshake goes to the advertised port");
        check(!expectedFingerprint || !expectedFingerprint->isEmpty(), "an expected fingerprint is never empty");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<Device>> connectAnnouncer(QString, int, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> onExitAnnounce(QString, QString) override { co_return false; }
    std::optional<Device> deviceByFingerprint(const std::optional<QString>& fingerprint) const override
    {
        if (!fingerprint || fingerprint->compare(kKnownFingerprint, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return Device{.ip = QStringLiteral("192.168.1.7"), .port = 41'286, .fingerprint = kKnownFingerprint};
    }
    void markSighting(const QString&, PresenceSource) override {}
    void onMdnsLost(const QString&, const QString&, int) override {}

    int advertisedPort = 0;
};

// This device's addresses, as the network state would hold them.
class GivenAddresses final : public Notifier<NetworkState>
{
public:
    GivenAddresses()
        : Notifier<NetworkState>(NetworkState{kLocalIps, true})
    {
    }
};

// This device's own record, advertising the addresses found in the input, stays within
// what one TXT string can hold.
void checkOwnRecord(const QMap<QString, QString>& attributes)
{
    const QStringList addresses = attributes.value(QStringLiteral("ip4")).split(u',');
    for (const QByteArray& text : mdnsTextRecord(kOwnFingerprint, addresses))
        check(text.size() <= 255, "every string of this device's record fits a TXT string");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::silenceQtMessages();
    if (size < 2)
        return 0;
    AvahiStringList* txt = nullptr;
    if (avahi_string_list_parse(data + 2, size - 2, &txt) != 0)
        return 0;
    ResolvedService service{QStringLiteral("Fuzz peer"), data[0] << 8 | data[1], mdnsTextAttributes(txt),
        {QStringLiteral("192.168.1.9"), QStringLiteral("fe80::1")}};
    avahi_string_list_free(txt);
    checkOwnRecord(service.attributes);

    static const SystemClock clock;
    static NetworkLogNotifier networkLog{clock};
    static GivenAddresses addresses;
    UnansweredRegistry registry;
    registry.advertisedPort = service.port;
    MdnsVerifier verifier(registry, addresses, kOwnFingerprint, networkLog);
    verifier.restart();
    // Every handshake answers at once, so the whole verification runs within this call.
    auto verification = verifier.verify(std::move(service), verifier.generation());
    check(verification.isReady(), "a verification against answered handshakes is done at once");
    return 0;
}
