#pragma once

#include "core/media_records.h"
#include "ui/media/file_browser_route.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace couchwave {

class Navigator;
class RouteHandle;
class SettingsNotifier;
class TranslationSettings;

// What the remote-control panel asks of the screens around it. As with its target, a task
// it started must not need the prompts once it has started.
class RemotePanelPrompts
{
public:
    virtual ~RemotePanelPrompts() = default;

    virtual QString clipboardText() const = 0;
    // The "Open URL" prompt with its initial text; none when it was dismissed.
    virtual QCoro::Task<std::optional<QString>> askUrl(std::optional<QString> initialText) = 0;
    // The file browser over `input`; none when it closed without a choice.
    virtual QCoro::Task<std::optional<MediaFileDto>> browseFiles(FileBrowserInput input) = 0;
    // Closes the panel's sheet.
    virtual void close() = 0;
};

// Through the navigator, the system clipboard, and the sheet's route once it is open. The
// navigator, settings and texts must outlive it.
class NavigatorPanelPrompts final : public RemotePanelPrompts
{
public:
    NavigatorPanelPrompts(Navigator& navigator, SettingsNotifier& settings, const TranslationSettings& texts);
    ~NavigatorPanelPrompts() override;

    // The route of the sheet, given once it is open.
    void setRoute(const RouteHandle& route);

    QString clipboardText() const override;
    QCoro::Task<std::optional<QString>> askUrl(std::optional<QString> initialText) override;
    QCoro::Task<std::optional<MediaFileDto>> browseFiles(FileBrowserInput input) override;
    void close() override;

private:
    Navigator& m_navigator;
    SettingsNotifier& m_settings;
    const TranslationSettings& m_texts;
    std::unique_ptr<RouteHandle> m_route;
};

} // namespace couchwave
