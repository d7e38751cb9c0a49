#pragma once

#include "ui/shell/window_objects.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QQuickWindow;

namespace couchwave {

class HomeModel;
class RootView;
class WelcomeGateModel;

// The application's window, made only while it is wanted: from its first show, or when a
// route (a pairing request, say) opens while there is none. Hidden with no route open, it
// goes on a later pass of the loop with its scene, its engine and its graphics; what the
// screens show lives in the view models, so the next window comes back on the tab that was
// left. A route still open keeps the window, so it comes back as it was.
class RootWindowHost : public QObject
{
    Q_OBJECT
public:
    // Everything given must outlive the host. It becomes the navigator's host: a route
    // opened with no window makes one.
    RootWindowHost(const WindowObjects& objects, HomeModel& home, WelcomeGateModel* welcome, QObject* parent = nullptr);
    ~RootWindowHost() override;

    // The window, made now (hidden) unless there is one; null, with the reason logged, when
    // it cannot be loaded.
    QQuickWindow* ensureWindow();
    // None while the application has no window.
    QQuickWindow* window() const;

Q_SIGNALS:
    // A window was made, before it is first shown.
    void windowMade(QQuickWindow* window);
    // The window is about to go.
    void windowGoing(QQuickWindow* window);

private:
    void onSceneNeededChanged();
    void releaseIfUnwanted();
    bool isWanted() const;

    WindowObjects m_objects;
    HomeModel& m_home;
    WelcomeGateModel* m_welcome;
    std::unique_ptr<RootView> m_view;
    // Let go on a later pass of the loop, never from inside a handler of the window's own.
    QTimer m_release;
    bool m_making = false;
};

} // namespace couchwave
