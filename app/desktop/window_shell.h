#pragma once

#include "desktop/timer_source.h"
#include "desktop/window_geometry.h"

#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

class AppExit;
class ShellWindow;

// Everything the application does to its main window: showing, hiding and toggling it,
// what the close button does (close to the tray, or exit), and keeping its place and size.
// Geometry is saved 300 ms after the last move or resize, and within 250 ms of a close; a
// window whose top-left corner is off every display is not saved. While a close is being
// handled, a second close request and geometry events are ignored.
class WindowShell : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{300};
    static constexpr std::chrono::milliseconds kCloseSaveLimit{250};

    struct Options
    {
        // The "close to tray" setting, read at each close.
        std::function<bool()> closeToTray;
        // Whether a tray icon can bring a hidden window back; without one, closing to the
        // tray minimizes instead.
        std::function<bool()> trayAvailable;
        // Stores the "window_dimensions" text; none saves nothing.
        std::function<QCoro::Task<void>(QString)> saveDimensions;
    };

    // `window`, `exit` and `timers` must outlive the shell.
    WindowShell(ShellWindow& window, AppExit& exit, TimerSource& timers, Options options, QObject* parent = nullptr);
    ~WindowShell() override;

    void showMainWindow();
    void hideMainWindow();
    // Hides the window when it is in front, else shows it.
    void toggleMainWindow();

    // Start-up placement, before the window is first shown: the 400 x 500 minimum, then the
    // saved size and place, or the default size centred.
    void restoreWindowGeometry(const WindowGeometry& saved);

    // Once the window manager has framed the window: a window whose frame would reach past
    // its display shrinks (not below the minimum) and moves so that it fits.
    void fitOnDisplay();

    // The window manager's events.
    void onMoved();
    void onResized();
    // The close button (or a close shortcut).
    QCoro::Task<void> onWindowClose();

    bool isClosing() const { return m_closing; }
    bool isSavePending() const { return m_saveTimer != nullptr; }

Q_SIGNALS:
    // A geometry save ended (written, skipped or failed).
    void geometrySaveDone();

private:
    void scheduleGeometrySave();
    QCoro::Task<void> saveGeometry();
    QCoro::Task<void> saveGeometryLogged();

    ShellWindow& m_window;
    AppExit& m_exit;
    TimerSource& m_timers;
    Options m_options;
    std::unique_ptr<TimerSource::Timer> m_saveTimer;
    std::optional<QPointF> m_position;
    std::optional<QSizeF> m_size;
    bool m_closing = false;
};

} // namespace couchwave
