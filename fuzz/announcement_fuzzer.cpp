// A UDP datagram as the multicast listener receives it from anyone on the network.
#include "discovery/announcement.h"
#include "fuzz_support.h"

using namespace couchwave;
using couchwave::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Announcement parsed = parseAnnouncement(fuzz::bytesOf(data, size));
    if (parsed.kind != Announcement::Kind::exit && parsed.kind != Announcement::Kind::endpoint)
        return 0;
    check(isFingerprintText(parsed.fingerprint), "an accepted announcement has a 40-digit fingerprint");
    std::optional<int> port;
    if (parsed.kind == Announcement::Kind::endpoint) {
        check(parsed.port >= 1 && parsed.port <= 65'535, "an endpoint's port lies in 1..65535");
        port = parsed.port;
    }
    // What this device would send for the same endpoint reads back as the same endpoint.
    const Announcement again = parseAnnouncement(announcementPayload(parsed.fingerprint, port));
    check(again.kind == parsed.kind && again.port == parsed.port && again.fingerprint == parsed.fingerprint,
        "an announcement survives being written and read again");
    return 0;
}
