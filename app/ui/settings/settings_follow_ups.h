#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <utility>

namespace couchwave {

// What a new name or port starts beyond the settings: the server runs under them and
// discovery starts over. The wiring gives the running application's; tests their own.
class ServiceRestarts
{
public:
    // Alias and port of the running server, after a restart.
    using ServerAnswer = std::optional<std::pair<QString, int>>;

    virtual ~ServiceRestarts() = default;
    virtual bool serverRunning() const = 0;
    // Stops the server and starts it with this name and port; throws on failure.
    virtual QCoro::Task<ServerAnswer> restartServer(QString name, int port) = 0;
    // Forgets the nearby devices, restarts announcements and starts a quick scan.
    virtual QCoro::Task<void> restartDiscovery() = 0;
};

// The screens the settings open that are made from more than the settings.
class SettingsSubscreens
{
public:
    virtual ~SettingsSubscreens() = default;
    virtual void openAccentColor() = 0;
    virtual void openDiagnostics() = 0;
};

} // namespace couchwave
