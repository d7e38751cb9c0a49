#pragma once

#include "core/address_source.h"

#include <stdexcept>

namespace couchwave::test {

// Addresses the test sets; a failing query throws as a broken platform call would.
class FakeAddressSource final : public AddressSource
{
public:
    std::optional<QString> wifi;
    QStringList interfaces;
    bool wifiFails = false;
    bool interfacesFail = false;
    int reads = 0;
    int watchCalls = 0;

    std::optional<QString> wifiAddress() override
    {
        if (wifiFails)
            throw std::runtime_error("no Wi-Fi service");
        return wifi;
    }

    QStringList interfaceAddresses() override
    {
        ++reads;
        if (interfacesFail)
            throw std::runtime_error("interface listing failed");
        return interfaces;
    }

    void watchChanges() override { ++watchCalls; }

    void emitChange() { Q_EMIT changed(); }
};

} // namespace couchwave::test
