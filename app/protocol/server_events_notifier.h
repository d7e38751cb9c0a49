#pragma once

#include "core/notifier.h"
#include "core/state_container.h"

#include <QString>

#include <optional>

namespace couchwave {

// One on-screen notice about something the server did for another device.
struct ServerEvent
{
    // From a running counter, so two equal texts are still two events.
    qint64 id = 0;
    QString text;
    bool isError = false;
    std::optional<QString> code;

    bool operator==(const ServerEvent&) const = default;
};

// The latest server event, none until the first. A listener slower than two pushes sees
// only the second.
class ServerEventsNotifier final : public Notifier<std::optional<ServerEvent>>
{
public:
    explicit ServerEventsNotifier(QObject* parent = nullptr) : Notifier(std::nullopt, parent) {}

    void push(bool isError, QString text, std::optional<QString> code = std::nullopt)
    {
        ++m_counter;
        setState(ServerEvent{m_counter, std::move(text), isError, std::move(code)});
    }

private:
    qint64 m_counter = 0;
};

inline std::unique_ptr<ServerEventsNotifier> createServerEventsNotifier(StateContainer&)
{
    return std::make_unique<ServerEventsNotifier>();
}
inline constexpr Provider<ServerEventsNotifier> serverEventsProvider{"serverEventsProvider",
    &createServerEventsNotifier};

} // namespace couchwave
