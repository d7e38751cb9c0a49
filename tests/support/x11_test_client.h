#pragma once

#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace couchwave::test {

// Plays the part of other applications on a test display: makes client windows with a
// WM_CLASS and a _NET_WM_PID, maps, activates and iconifies them, and reads back what the
// window manager did. Kept free of Xlib's macros, which clash with GoogleTest.
class X11TestClient
{
public:
    explicit X11TestClient(const QString& display);
    ~X11TestClient();

    bool isOpen() const { return m_display != nullptr; }

    quint64 createWindow(const QString& instance, const QString& className, qint64 pid,
                         const QRect& geometry = QRect(100, 100, 400, 300));
    void map(quint64 window);
    void unmap(quint64 window);
    void destroy(quint64 window);
    void setTransientFor(quint64 window, quint64 parent);
    // Size hints that hold the window at one size (a fixed-size dialog); set before mapping.
    void setFixedSize(quint64 window, const QSize& size);
    // Asks the window manager to raise and focus the window, as a pager would.
    void activate(quint64 window);
    void iconify(quint64 window);

    quint64 activeWindow();
    QStringList netWmState(quint64 window);
    // Whether the window is managed: mapped by the window manager and listed as a client.
    bool isManaged(quint64 window);
    // The keys pressed in the window since it was made, as keysym names ("f").
    QStringList keysPressed(quint64 window);

    // Waits, with the Qt event loop running, until the condition holds.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5'000);

private:
    void* m_display = nullptr;
    QHash<quint64, QStringList> m_keys;
    void drainEvents();
};

} // namespace couchwave::test
