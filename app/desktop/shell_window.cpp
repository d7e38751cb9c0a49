/*
 * Adapts a QWindow that may be replaced or absent to the shell's window interface. setWindow()
 * moves the event filter and signal connections to the new window, saving the old one's place in
 * m_placement and giving it to the new one, so placement survives a window being recreated. The
 * filter turns moves, resizes and closes into signals, and m_activationAsked lets isInFront()
 * answer before the window system reports activation.
 */
#include "desktop/shell_window.h"

#include "core/free_heap.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace couchwave {

QtShellWindow::QtShellWindow(QWindow& window, QObject* parent)
    : QObject(parent)
{
    setWindow(&window);
}

QtShellWindow::QtShellWindow(WindowSource source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
}

QtShellWindow::~QtShellWindow()
{
    // Saves the window's place and detaches the filter and connections before this object goes.
    setWindow(nullptr);
}

void QtShellWindow::keepPlacement()
{
    if (!m_window)
        return;
    m_placement.size = m_window->size();
    // A hidden window still waiting to be centred has no position worth keeping; once it has been
    // visible, or when no centring was asked, its position replaces the centring request.
    if (m_window->isVisible() || !m_placement.centred) {
        m_placement.position = m_window->position();
        m_placement.centred = false;
    }
}

void QtShellWindow::setWindow(QWindow* window)
{
    if (window == m_window)
        return;
    if (m_window) {
        keepPlacement();
        m_window->removeEventFilter(this);
    }
    // The lambdas capture this and watch the old window; dropping them keeps its signals from
    // clearing the flag for the new one.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_window = window;
    // Framing is reported afresh for each window, and an activation asked of the old window says
    // nothing of this one.
    m_framed = false;
    m_activationAsked = false;
    if (!window)
        return;
    window->installEventFilter(this);
    m_connections.append(connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && m_window->isActive())
            m_activationAsked = false;
    }));
    m_connections.append(connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            m_activationAsked = false;
    }));
    m_connections.append(connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        if (state == Qt::WindowMinimized)
            m_activationAsked = false;
    }));
    // A window made anew comes where the last one was, at its size.
    if (!m_placement.minimumSize.isEmpty())
        window->setMinimumSize(m_placement.minimumSize);
    // Size is restored before position because centre() reads the window's current size.
    if (m_placement.size)
        window->resize(*m_placement.size);
    if (m_placement.position)
        window->setPosition(*m_placement.position);
    else if (m_placement.centred)
        centre();
}

bool QtShellWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    // Frame margins stay null until the window manager decorates the window, so the first event
    // after that emits framed() once per window.
    if (!m_framed && !m_window->frameMargins().isNull()) {
        m_framed = true;
        Q_EMIT framed();
    }
    switch (event->type()) {
    case QEvent::Move:
        Q_EMIT moved();
        break;
    case QEvent::Resize:
        Q_EMIT resized();
        break;
    case QEvent::Close:
        // The window stays; the shell decides between the tray and the exit.
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool QtShellWindow::show()
{
    if (!m_window && m_source)
        setWindow(m_source());
    if (!m_window)
        return false;
    // Only the minimized flag is cleared, so a maximized or full-screen state survives the show.
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    // An active window hears of no new activation; it is in front already.
    m_activationAsked = !m_window->isActive();
    return true;
}

bool QtShellWindow::hide()
{
    // No window is as hidden as a hidden one.
    if (!m_window)
        return true;
    m_activationAsked = false;
    keepPlacement();
    m_window->hide();
    // In the tray nobody sees the window: what its scene holds for drawing (graphics
    // resources, decoded images) goes, and so does the heap left free by it. A window shown
    // again builds them anew.
    QMetaObject::invokeMethod(m_window, "releaseResources");
    QPixmapCache::clear();
    // A zero timer defers freeing the heap until control returns to the event loop, after this
    // call and its caller have finished.
    QTimer::singleShot(0, this, releaseFreeHeap);
    return true;
}

bool QtShellWindow::minimize()
{
    if (!m_window)
        return false;
    m_activationAsked = false;
    m_window->showMinimized();
    return true;
}

bool QtShellWindow::isInFront() const
{
    // Right after show() in a busy application isActive() is still false but m_activationAsked is
    // true, so a second tray click sees the window in front.
    return m_window && m_window->isVisible() && !(m_window->windowStates() & Qt::WindowMinimized)
        && (m_window->isActive() || m_activationAsked);
}

bool QtShellWindow::positionsKnown() const
{
    // Judged by the Qt platform plugin's name, so "wayland" and variants such as "wayland-egl"
    // give false.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// position() and setPosition() both mean the window's content without the title bar, so a
// saved place comes back as it was instead of moving by the frame at each start.
QPointF QtShellWindow::position() const
{
    if (m_window)
        return QPointF(m_window->position());
    return QPointF(m_placement.position.value_or(QPoint()));
}

QSizeF QtShellWindow::size() const
{
    if (m_window)
        return QSizeF(m_window->size());
    return QSizeF(m_placement.size.value_or(QSize()));
}

void QtShellWindow::setMinimumSize(const QSizeF& size)
{
    m_placement.minimumSize = size.toSize();
    if (m_window)
        m_window->setMinimumSize(size.toSize());
}

void QtShellWindow::resize(const QSizeF& size)
{
    m_placement.size = size.toSize();
    if (m_window)
        m_window->resize(size.toSize());
}

void QtShellWindow::setPosition(const QPointF& position)
{
    m_placement.position = position.toPoint();
    m_placement.centred = false;
    if (m_window)
        m_window->setPosition(position.toPoint());
}

void QtShellWindow::centre()
{
    m_placement.centred = true;
    // The request is kept with no window, so setWindow() centres the next window instead of
    // restoring an old position.
    m_placement.position.reset();
    if (!m_window)
        return;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // An 800×600 window on an available area of 1920×1040 at the origin gets its top-left at (560,
    // 220).
    QRect frame(QPoint(), m_window->size());
    frame.moveCenter(screen->availableGeometry().center());
    m_window->setScreen(screen);
    m_window->setPosition(frame.topLeft());
}

QMarginsF QtShellWindow::frameMargins() const
{
    return m_window ? QMarginsF(m_window->frameMargins()) : QMarginsF();
}

QRectF QtShellWindow::currentVisibleFrame() const
{
    const QScreen* screen = m_window ? m_window->screen() : nullptr;
    return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

QList<QRectF> QtShellWindow::visibleFrames() const
{
    QList<QRectF> frames;
    for (const QScreen* screen : QGuiApplication::screens())
        frames.append(QRectF(screen->availableGeometry()));
    return frames;
}

QSizeF QtShellWindow::primaryVisibleSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QSizeF(screen->availableSize()) : QSizeF();
}

} // namespace couchwave
