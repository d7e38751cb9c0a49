#include "ui/ui_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>
#include <utility>

namespace couchwave::test {
namespace {

QMutex warningsMutex;
QStringList collected;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker lock(&warningsMutex);
        collected.append(QStringLiteral("[%1] %2").arg(QString::fromUtf8(context.category ? context.category : ""), message));
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

QQuickItem* findIn(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findIn(child, name))
            return found;
    }
    return nullptr;
}

// Holds the pending route weakly: the route holds this coroutine's task, and a strong
// reference back would keep both alive for ever.
QCoro::Task<void> settle(QCoro::Task<RouteResult> route, std::weak_ptr<PendingRoute> pending)
{
    RouteResult result = co_await route;
    if (const auto p = pending.lock()) {
        p->result = std::move(result);
        p->done = true;
    }
}

// True while a page stack moves a page in or out: it takes no click until it has.
bool stackMoving(QQuickWindow* window)
{
    const auto objects = window->findChildren<QObject*>();
    return std::any_of(objects.begin(), objects.end(), [](QObject* object) {
        return object->inherits("QQuickStackView") && object->property("busy").toBool();
    });
}

// Where the item is in the scene and how opaque it shows, its parents' fades included.
struct Placement
{
    QRectF rect;
    qreal opacity = 0;
    bool operator==(const Placement&) const = default;
};

Placement placement(QQuickItem* item)
{
    Placement result{item->mapRectToScene(QRectF(0, 0, item->width(), item->height())), 1};
    for (QQuickItem* level = item; level; level = level->parentItem())
        result.opacity *= level->opacity();
    return result;
}

// Turns the event loop until `read` gives a value (none: not ready yet) that reads the same
// across an animation frame; false when it did not within 10 s. A turn of the loop that began
// a frame after a reading has run every animation step due since, so the same value then
// means that nothing it shows moves.
template<typename Read>
bool readsStill(Read read)
{
    constexpr qint64 frameMs = 17;
    QElapsedTimer clock;
    clock.start();
    decltype(read()) seen;
    qint64 seenSince = -1;
    while (clock.elapsed() <= 10'000) {
        const qint64 turnStarted = clock.elapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
        auto now = read();
        if (!now) {
            seenSince = -1;
            continue;
        }
        if (seenSince < 0 || *now != *seen) {
            seen = std::move(now);
            seenSince = clock.elapsed();
            continue;
        }
        if (turnStarted >= seenSince + frameMs)
            return true;
    }
    return false;
}

// Shown whole and enabled, in no flickable that still moves, and no popup or page moving:
// a click that lands while a closing dialog's overlay fades out, or while a page slides in,
// goes elsewhere or nowhere.
bool readyForClick(QQuickWindow* window, QQuickItem* item)
{
    if (!item->isVisible() || !item->isEnabled() || item->width() <= 0 || item->height() <= 0)
        return false;
    if (placement(item).opacity < 0.99)
        return false;
    for (QQuickItem* level = item->parentItem(); level; level = level->parentItem()) {
        if (level->inherits("QQuickFlickable") && level->property("moving").toBool())
            return false;
    }
    return popupsSettled(window) && !stackMoving(window);
}

} // namespace

// A click that lands while a closing dialog's modal overlay still fades out goes to the
// overlay, not to the item under it.
bool popupsSettled(QQuickWindow* window)
{
    const auto objects = window->findChildren<QObject*>();
    return std::all_of(objects.begin(), objects.end(), [](QObject* object) {
        return !object->inherits("QQuickPopup")
            || object->property("visible").toBool() == object->property("opened").toBool();
    });
}

bool nextFrame(QQuickWindow* window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(5000);
}

bool waitUntilStill(QQuickWindow* window)
{
    return readsStill([&]() -> std::optional<QImage> {
        if (!popupsSettled(window) || stackMoving(window))
            return std::nullopt;
        return window->grabWindow();
    });
}

QmlWarningGuard::QmlWarningGuard()
{
    clear();
    previousHandler = qInstallMessageHandler(collect);
}

QmlWarningGuard::~QmlWarningGuard()
{
    qInstallMessageHandler(previousHandler);
}

QStringList QmlWarningGuard::warnings() const
{
    QMutexLocker lock(&warningsMutex);
    return collected;
}

void QmlWarningGuard::clear()
{
    QMutexLocker lock(&warningsMutex);
    collected.clear();
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

QCoro::Task<void> settle(QCoro::Task<void> task, bool* done)
{
    co_await task;
    *done = true;
}

QQuickItem* findItem(QQuickWindow* window, const QString& objectName)
{
    return findIn(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem(), objectName);
}

bool clickItem(QQuickWindow* window, const QString& objectName)
{
    // The click lands once the item could take it: shown and enabled, no popup or page
    // transition in the way, and its place and fade read the same across an animation frame.
    QQuickItem* item = nullptr;
    const bool still = readsStill([&]() -> std::optional<std::pair<QQuickItem*, Placement>> {
        item = findItem(window, objectName);
        if (!item || !readyForClick(window, item))
            return std::nullopt;
        return std::pair(item, placement(item));
    });
    if (!still)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

LoadedRoot loadRoot(UiObjects& ui, int width, int height, WelcomeGateModel* welcome)
{
    LoadedRoot root;
    root.home = std::make_unique<HomeModel>(nullptr, ui.navigator, ui.notices, ui.texts);
    root.view = std::make_unique<RootView>(ui.window());
    if (!root.view->load(*root.home, welcome))
        return root;
    root.window = root.view->window();
    root.window->resize(width, height);
    root.window->show();
    if (!QTest::qWaitForWindowExposed(root.window)) {
        root.window = nullptr;
        return root;
    }
    root.window->requestActivate();
    // Best effort: without a window manager the window may never be told it is active.
    static_cast<void>(QTest::qWaitForWindowActive(root.window, 1000));
    if (!nextFrame(root.window))
        root.window = nullptr;
    return root;
}

std::shared_ptr<PendingRoute> startRoute(QCoro::Task<RouteResult> route)
{
    auto pending = std::make_shared<PendingRoute>();
    pending->task = settle(std::move(route), pending);
    return pending;
}

std::shared_ptr<PendingRoute> startRoute(Navigator& navigator, Route route, const QVariantMap& properties)
{
    for (auto it = properties.begin(); it != properties.end(); ++it)
        route = std::move(route).with(it.key(), it.value());
    return startRoute(navigator.openRoute(std::move(route)).second);
}

} // namespace couchwave::test
