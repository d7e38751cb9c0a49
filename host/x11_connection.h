#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace couchwave {

using XWindowId = quint64;

// One Xlib connection of our own, for reading EWMH properties and asking the window
// manager for changes. Requests that fail (a window that went away) answer none
// instead of ending the process, as Xlib's default error handler would.
class X11Connection
{
public:
    // None when the display cannot be opened; an empty name means $DISPLAY.
    static std::unique_ptr<X11Connection> open(const QString& displayName = {});
    ~X11Connection();

    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    XWindowId root() const;
    quint64 atom(const char* name) const;

    // A 32-bit list property (CARDINAL, WINDOW, ATOM): none when missing or of another type.
    std::optional<QList<quint64>> listProperty(XWindowId window, const char* name,
                                               const char* type) const;
    // WM_CLASS as (instance, class).
    std::optional<std::pair<QString, QString>> wmClass(XWindowId window) const;
    std::optional<qint64> pid(XWindowId window) const;
    QList<QString> netWmState(XWindowId window) const;
    bool hasNetWmState(XWindowId window, const char* state) const;
    // The window in root coordinates, with the frame the window manager put around it.
    std::optional<QRect> frameGeometry(XWindowId window) const;
    bool isViewable(XWindowId window) const;
    // The monitors (RandR), or the root window when RandR says nothing.
    QList<QRect> monitors() const;
    // The current desktop's work area, the screen less panels.
    std::optional<QRect> workArea() const;

    // A client message about the window to the root, as EWMH asks of clients.
    bool sendToWindowManager(XWindowId window, const char* type, std::array<long, 5> data) const;
    // Presses and releases the key of the keysym without modifiers, for the focused window.
    bool tapKey(unsigned long keysym, XWindowId window) const;

    void flush() const;

private:
    explicit X11Connection(void* display);

    void* m_display; // Display*, kept out of this header with Xlib's macros
};

} // namespace couchwave
