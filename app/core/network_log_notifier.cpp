#include "core/network_log_notifier.h"

namespace couchwave {

Q_LOGGING_CATEGORY(lcNetwork, "Network")

NetworkLogNotifier::NetworkLogNotifier(const Clock& clock, QObject* parent)
    : Notifier(QList<LogEntry>{}, parent)
    , m_clock(clock)
{
}

void NetworkLogNotifier::addLine(const QString& text)
{
    qCInfo(lcNetwork).noquote() << text;
    QList<LogEntry> lines = state();
    lines.append(LogEntry{m_clock.now().toLocalTime(), text});
    if (lines.size() > kMaxLines)
        lines.remove(0, lines.size() - kMaxLines);
    setState(std::move(lines));
}

void NetworkLogNotifier::clear()
{
    setState({});
}

std::unique_ptr<NetworkLogNotifier> createNetworkLogNotifier(StateContainer& container)
{
    return std::make_unique<NetworkLogNotifier>(container.read(clockProvider));
}

} // namespace couchwave
