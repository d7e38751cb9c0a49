// The scan range the user types ("192.168.1.10-50", "10.0.0.0-10.0.1.255") and the
// addresses it is compared with.
#include "discovery/ip_range.h"
#include "fuzz_support.h"

using namespace couchwave;
using couchwave::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    if (const auto range = parseIpRange(text)) {
        const auto [start, end] = *range;
        check(start <= end, "a range never ends before it starts");
        // Listing a large range is slow without telling more; its refusal is what matters.
        const quint32 span = end - start;
        if (span < 4096) {
            const std::optional<QStringList> hosts = rangeHosts(start, end);
            check(hosts.has_value(), "a small range lists its hosts");
            check(hosts->size() <= qsizetype(span) + 1, "a range lists no more addresses than it holds");
            for (const QString& host : *hosts) {
                const std::optional<qint64> value = ipv4ToInt(host);
                check(value && *value >= start && *value <= end, "every listed host lies in the range");
            }
        } else if (qint64(span) + 1 > kMaxRangeAddresses) {
            check(!rangeHosts(start, end).has_value(), "a range beyond the limit is refused");
        }
    }
    if (const std::optional<qint64> value = ipv4ToInt(text)) {
        // Parts may lie outside 0..255: what is written back is the low 32 bits of the sum.
        const quint32 low = quint32(quint64(*value) & 0xFFFF'FFFFu);
        check(ipv4ToInt(intToIpv4(low)) == qint64(low), "an address survives being written and read again");
    }
    subnetsOf(text.split(u','));
    return 0;
}
