#pragma once

#include "core/clock.h"
#include "core/platform_channel.h"
#include "core/state_container.h"

#include "support/device_core.h"
#include "support/device_instance.h"
#include "support/fake_platform_channel_handler.h"

#include <QTemporaryDir>

#include <memory>

namespace couchwave::test {

// One running instance's core as the application wires it: a state container over a
// preferences file of its own (with a new identity), the real providers, and fakes only
// for the host (unless a handler is given), the URL launcher and the screens.
class AppInstance
{
public:
    explicit AppInstance(QString alias, PlatformChannelHandler* host = nullptr);
    ~AppInstance();

    AppInstance(const AppInstance&) = delete;
    AppInstance& operator=(const AppInstance&) = delete;

    // Starts the server on a free port, without mDNS; pairing requests are decided by
    // `decision`.
    void start();
    // How another instance reaches this one, as discovery would list it.
    Device asPeer() const;
    QString fingerprint() const;

    template<typename T>
    T& read(const Provider<T>& provider)
    {
        return container->read(provider);
    }

    QString alias;
    QTemporaryDir folder;
    FakePlatformChannelHandler fakeHost;
    PlatformChannel channel;
    // Owned by the container.
    FakeUrlLauncher* urlLauncher = nullptr;
    FakePairingSurface* surface = nullptr;
    // Lent to the container, as the host lends its own.
    SystemClock clock;
    std::unique_ptr<StateContainer> container;
    std::unique_ptr<ScriptedPairingDecision> decision;
};

} // namespace couchwave::test
