/*
 * Keeps the in-app network log as a capped list of timestamped lines: each addLine shortens the
 * text with loggedText, writes it to the "Network" category, appends it with the clock's local
 * time and stores the whole list anew.
 */
#include "core/network_log_notifier.h"

#include "core/logging.h"

namespace couchwave {

Q_LOGGING_CATEGORY(lcNetwork, "Network")

NetworkLogNotifier::NetworkLogNotifier(const Clock& clock, QObject* parent)
    : Notifier(QList<LogEntry>{}, parent)
    , m_clock(clock)
{
}

void NetworkLogNotifier::addLine(const QString& text)
{
    // Kept as the log prints it: one line, whatever a peer's text in it holds.
    QString line = loggedText(text, kLogLineLength);
    qCInfo(lcNetwork).noquote() << line;
    QList<LogEntry> lines = state();
    lines.append(LogEntry{m_clock.now().toLocalTime(), std::move(line)});
    // With 301 lines, remove(0, 1) drops the oldest, leaving the newest 300.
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
