#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QQuickWindow;

namespace couchwave {

class AppExit;
class AppShortcuts;
class QtShellWindow;
class RootWindowHost;
class StateContainer;
class TimerSource;
class TranslationSettings;
class TrayShell;
class WindowShell;

// The desktop shell of the running application, tied to its container: the window's shell
// (close to the tray or exit as the settings say, its saved place and size), the tray icon
// whose menu follows the language, the application's keys, and the one exit that the tray,
// Control+Q, the close button and a system quit all go through. The window itself comes and
// goes with `windows`; the shell places each one as the last was, and works without one.
class DesktopShell : public QObject
{
    Q_OBJECT
public:
    // Everything given must outlive the shell. Places the window as saved, and sets up the
    // tray once the loop runs (after the first frame of a window shown at the start);
    // showing the window is left to the caller.
    DesktopShell(StateContainer& container, RootWindowHost& windows, TranslationSettings& translations,
        AppExit& exit, TimerSource& timers, QObject* parent = nullptr);
    ~DesktopShell() override;

    WindowShell& windowShell() { return *m_shell; }
    TrayShell& tray() { return *m_tray; }

private:
    void initTray();
    void onWindowMade(QQuickWindow* window);
    void onWindowGoing();

    StateContainer& m_container;
    TranslationSettings& m_translations;
    AppExit& m_exit;
    std::unique_ptr<QtShellWindow> m_window;
    std::unique_ptr<TrayShell> m_tray;
    std::unique_ptr<WindowShell> m_shell;
    std::unique_ptr<AppShortcuts> m_shortcuts;
    QStringList m_labels;
};

} // namespace couchwave
