#pragma once

#include <memory>

namespace couchwave {

class DateTimeFormatter;
class HistoryRepeater;
class HistoryTabModel;
class NativeMediaBridge;
class RemoteCommands;
class ThisDeviceMedia;
struct HistoryFilterSelection;
struct ScreenSources;

// The history tab's model together with what it acts through, which must live as long.
class HistoryTab
{
public:
    explicit HistoryTab(const ScreenSources& sources);
    ~HistoryTab();

    HistoryTabModel& model() { return *m_model; }

private:
    std::unique_ptr<HistoryFilterSelection> m_filter;
    std::unique_ptr<DateTimeFormatter> m_formatter;
    std::unique_ptr<RemoteCommands> m_remote;
    std::unique_ptr<NativeMediaBridge> m_bridge;
    std::unique_ptr<ThisDeviceMedia> m_media;
    std::unique_ptr<HistoryRepeater> m_repeater;
    std::unique_ptr<HistoryTabModel> m_model;
};

} // namespace couchwave
