#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "core/notifier.h"
#include "core/state_container.h"

#include <QList>
#include <QLoggingCategory>

namespace couchwave {

// The network log's logger, "Network".
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

// The in-app network log: the most recent lines that discovery, pairing, the server and
// the command client write about what they do, oldest first. Memory only.
class NetworkLogNotifier final : public Notifier<QList<LogEntry>>
{
public:
    static constexpr qsizetype kMaxLines = 300;

    explicit NetworkLogNotifier(const Clock& clock, QObject* parent = nullptr);

    // Lines begin with a bracketed tag and a blank, such as "[TCP] ". Also logged on
    // "Network". Kept and logged as loggedText makes them a line.
    void addLine(const QString& text);
    void clear();

private:
    const Clock& m_clock;
};

std::unique_ptr<NetworkLogNotifier> createNetworkLogNotifier(StateContainer& container);
inline constexpr Provider<NetworkLogNotifier> networkLogProvider{"networkLogProvider", &createNetworkLogNotifier};

} // namespace couchwave
