/*
 * Drives the main window through ShellWindow: showing, hiding and toggling it, start-up placement,
 * fitting to a display, debounced geometry saving and the close sequence. Moves and resizes record
 * m_position and m_size and restart one save timer, so only the last event of a burst leads to a
 * write; saveGeometry fills any missing value from the window and hands the text to the
 * saveDimensions option. onWindowClose sets m_closing, which halts those events and cancels a
 * pending save, then saves within a time limit and either exits through AppExit or stays in the
 * tray, clearing m_closing only in the tray case.
 */
#include "desktop/window_shell.h"

#include "core/detached_task.h"
#include "desktop/app_exit.h"
#include "desktop/shell_window.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcWindowWatcher, "WindowWatcher")

namespace couchwave {

WindowShell::WindowShell(ShellWindow& window, AppExit& exit, TimerSource& timers, Options options, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_exit(exit)
    , m_timers(timers)
    , m_options(std::move(options))
{
}

WindowShell::~WindowShell() = default;

void WindowShell::showMainWindow()
{
    if (!m_window.show())
        qCWarning(lcWindowWatcher) << "Failed to show window";
}

void WindowShell::hideMainWindow()
{
    if (!m_window.hide())
        qCWarning(lcWindowWatcher) << "Failed to hide window";
}

void WindowShell::toggleMainWindow()
{
    if (m_window.isInFront())
        hideMainWindow();
    else
        showMainWindow();
}

void WindowShell::restoreWindowGeometry(const WindowGeometry& saved)
{
    m_window.setMinimumSize(QSizeF(kMinimumWindowWidth, kMinimumWindowHeight));
    const bool positionsKnown = m_window.positionsKnown();
    const WindowPlacement placement
        = placeWindow(saved, m_window.visibleFrames(), m_window.primaryVisibleSize(), positionsKnown);
    m_window.resize(placement.size);
    if (!positionsKnown) {
        // Nothing tells where the window is: a later save keeps the place stored before.
        m_position = saved.position.value_or(QPointF());
        return;
    }
    if (placement.position)
        m_window.setPosition(*placement.position);
    else
        m_window.centre();
}

void WindowShell::fitOnDisplay()
{
    const QRectF area = m_window.currentVisibleFrame();
    if (!m_window.positionsKnown() || area.isEmpty())
        return;
    const QMarginsF frame = m_window.frameMargins();
    const QSizeF size = m_window.size();
    // Example: a 1920 x 1040 area with 1-pixel sides and bottom and a 30-pixel top gives 1918 x
    // 1009 of room, so a 2000 x 1200 window is fitted to 1918 x 1009.
    const QSizeF room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    const QSizeF fitted(std::max(kMinimumWindowWidth, std::min(size.width(), room.width())),
        std::max(kMinimumWindowHeight, std::min(size.height(), room.height())));
    // The frame's top-left corner stays on the display even when the minimum does not fit.
    const auto within = [](double value, double low, double high) { return std::max(low, std::min(value, high)); };
    const QPointF place = m_window.position();
    const QPointF fittedPlace(
        within(place.x(), area.left() + frame.left(), area.left() + area.width() - frame.right() - fitted.width()),
        within(place.y(), area.top() + frame.top(), area.top() + area.height() - frame.bottom() - fitted.height()));
    // Only changed values are passed to the window.
    if (fitted != size)
        m_window.resize(fitted);
    if (fittedPlace != place)
        m_window.setPosition(fittedPlace);
}

void WindowShell::onMoved()
{
    // With unknown positions the reported position is not stored, so the place restored at
    // start-up is what gets saved.
    if (m_closing || !m_window.positionsKnown())
        return;
    m_position = m_window.position();
    scheduleGeometrySave();
}

void WindowShell::onResized()
{
    if (m_closing)
        return;
    m_size = m_window.size();
    scheduleGeometrySave();
}

void WindowShell::scheduleGeometrySave()
{
    if (m_closing)
        return;
    // Assigning a new timer drops the previous one, cancelling it, so one save runs 300 ms after
    // the last move or resize.
    m_saveTimer = m_timers.start(kSaveDelay, [this] {
        // Cleared before the save starts, so isSavePending turns false from then on.
        m_saveTimer.reset();
        runDetached(saveGeometryLogged(), lcWindowWatcher(), QStringLiteral("Saving the window geometry failed:"));
    });
}

QCoro::Task<void> WindowShell::saveGeometryLogged()
{
    // The save may outlive the shell while it is awaited; the guard keeps the signal from being
    // emitted on a destroyed object.
    QPointer<WindowShell> self(this);
    try {
        auto saving = saveGeometry();
        co_await saving;
    } catch (const std::exception& e) {
        qCWarning(lcWindowWatcher).noquote() << "Failed to persist window dimensions" << e.what();
    }
    if (self)
        Q_EMIT geometrySaveDone();
}

QCoro::Task<void> WindowShell::saveGeometry()
{
    // Missing values are taken from the window and stay set, so a save with no earlier move or
    // resize still writes both.
    if (!m_position)
        m_position = m_window.position();
    if (!m_size)
        m_size = m_window.size();
    // Without a saveDimensions option nothing is written, though m_position and m_size are still
    // filled.
    if (!m_options.saveDimensions)
        co_return;
    // Dragged off every display (or onto one that has gone): the saved place stays.
    if (m_window.positionsKnown() && !isPointOnAnyDisplay(m_position, m_window.visibleFrames()))
        co_return;
    auto writing = m_options.saveDimensions(windowDimensionsText(*m_position, *m_size));
    co_await writing;
}

QCoro::Task<void> WindowShell::onWindowClose()
{
    if (m_closing)
        co_return;
    m_closing = true;
    m_saveTimer.reset();
    QPointer<WindowShell> self(this);

    // Read at each close; an unset option counts as false, which leads to exiting.
    const bool toTray = m_options.closeToTray && m_options.closeToTray();
    // Without a tray nothing could show a hidden window again: it is minimized instead.
    const bool minimizeOnly = toTray && !(m_options.trayAvailable && m_options.trayAvailable());
    bool hidden = false;
    if (!minimizeOnly) {
        hidden = m_window.hide();
        if (!hidden)
            qCWarning(lcWindowWatcher) << "Failed to hide window while closing";
    }

    // The hide comes before the save so the window goes at once; runWithin gives the save at most
    // 250 ms, and a slower save goes on unwatched.
    auto saving = runWithin(m_timers, kCloseSaveLimit, [this] { return saveGeometry(); });
    const QString failure = co_await saving;
    if (!self)
        co_return;
    if (!failure.isEmpty())
        qCWarning(lcWindowWatcher).noquote() << "Failed to persist window dimensions while closing" << failure;

    // The hide result is passed on so the exit knows whether the window is already out of sight.
    if (!toTray) {
        auto exiting = m_exit.exitApp(hidden);
        co_await exiting;
        // The exit ends the application; the shell stays closing until then.
        co_return;
    }
    // A window still visible, because hiding failed or was skipped for want of a tray, is
    // minimized instead.
    if (!hidden && !m_window.minimize())
        qCWarning(lcWindowWatcher) << "Failed to minimize window after hide failure";
    // Only the tray path reopens the shell to later closes and geometry events.
    m_closing = false;
}

} // namespace couchwave
