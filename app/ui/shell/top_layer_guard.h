#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <vector>

namespace couchwave {

// The stacking level of routes opened on top (what asks the user to decide, and the dialogs
// it opens itself): above every dialog, sheet, menu and drawer, below the window's notices,
// which never take a key.
inline constexpr qreal kTopLayerZ = 100;

// Keeps the keyboard with the routes on top while any is open. Whatever takes the focus
// beneath meanwhile (a sheet coming back, a page pushed, the window shown again) gives it back
// to what had it on top; when the last one closes, the popups' own rule hands the focus back to
// what lies beneath. A route that comes while the user is in an overlay drops the first key
// that would answer it (Escape, Return, Enter, Space): that key was meant for the overlay. A
// Tab, an arrow or a click shows the user is on the new route and ends that hold.
class TopLayerGuard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Before a route opens on top of `window`: notes whether an overlay holds the focus.
    void arriving(QQuickWindow* window);
    // The route's item (a page in its layer, a dialog) is open on top.
    void opened(QObject* routeItem);
    void closed(QObject* routeItem);

    // Whether `item` lies in a popup at the top layer's level or above it.
    static bool onTop(const QQuickItem* item);
    // Whether `item` lies in a popup that takes keys (not a notice or a tooltip).
    static bool inOverlay(const QQuickItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusMoved();
    void restore();
    void release();

    QPointer<QQuickWindow> m_window;
    std::vector<QPointer<QObject>> m_routes;
    // What had the focus on top last.
    QPointer<QQuickItem> m_focus;
    QMetaObject::Connection m_watch;
    bool m_holding = false;
    bool m_restoring = false;
    int m_dropped = 0;
};

} // namespace couchwave
