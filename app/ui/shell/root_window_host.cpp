#include "ui/shell/root_window_host.h"

#include "core/free_heap.h"
#include "ui/shell/home_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_view.h"

#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcRootWindow, "RootApp")

namespace couchwave {

RootWindowHost::RootWindowHost(const WindowObjects& objects, HomeModel& home, WelcomeGateModel* welcome, QObject* parent)
    : QObject(parent)
    , m_objects(objects)
    , m_home(home)
    , m_welcome(welcome)
{
    m_release.setSingleShot(true);
    m_release.setInterval(0);
    connect(&m_release, &QTimer::timeout, this, &RootWindowHost::releaseIfUnwanted);
    m_objects.navigator.setHost(this);
    connect(&m_objects.navigator, &Navigator::sceneNeededChanged, this, &RootWindowHost::onSceneNeededChanged);
    connect(&m_home, &HomeModel::serverWarningChanged, &m_release, qOverload<>(&QTimer::start));
}

RootWindowHost::~RootWindowHost()
{
    m_objects.navigator.setHost(nullptr);
    if (QQuickWindow* going = window())
        Q_EMIT windowGoing(going);
    m_view.reset();
}

QQuickWindow* RootWindowHost::window() const
{
    return m_view ? m_view->window() : nullptr;
}

QQuickWindow* RootWindowHost::ensureWindow()
{
    if (m_view || m_making)
        return window();
    m_making = true;
    auto view = std::make_unique<RootView>(m_objects);
    const bool loaded = view->load(m_home, m_welcome);
    m_making = false;
    if (!loaded)
        return nullptr;
    m_view = std::move(view);
    QQuickWindow* made = m_view->window();
    connect(made, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            m_release.start();
    });
    // From the render thread; told on the loop.
    connect(made, &QQuickWindow::frameSwapped, this, [] { qCDebug(lcRootWindow) << "The window shows its first frame"; },
        Qt::SingleShotConnection);
    qCDebug(lcRootWindow) << "The window is made";
    Q_EMIT windowMade(made);
    return made;
}

void RootWindowHost::onSceneNeededChanged()
{
    // A route is being opened with no window to show it in: the window is made at once,
    // hidden, and the route's own caller shows it.
    if (m_objects.navigator.isSceneNeeded()) {
        if (!m_view)
            ensureWindow();
        return;
    }
    m_release.start();
}

bool RootWindowHost::isWanted() const
{
    // Until the services have started the window's first frame may still start them.
    const QQuickWindow* shown = window();
    return (shown && shown->isVisible()) || m_objects.navigator.isSceneNeeded() || !m_home.servicesStarted();
}

void RootWindowHost::releaseIfUnwanted()
{
    if (!m_view || isWanted())
        return;
    Q_EMIT windowGoing(m_view->window());
    m_view.reset();
    qCDebug(lcRootWindow) << "The window has gone with its scene and its engine";
    // What the engine and the scene left free goes back to the system.
    QTimer::singleShot(0, this, releaseFreeHeap);
}

} // namespace couchwave
