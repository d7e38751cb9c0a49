/*
 * Opens QML pages, dialogs and sheets as routes and lets C++ callers await each route's result.
 * createRoute pushes pages through the attached StackView's pushRoute, creates popups over the
 * window's content item, and records a Route with its own RouteToken. await suspends until that
 * token emits done. finish stores a result before closing, cancel closes with none, and complete,
 * reached from these, from detach or from the item's destruction, removes the route once and emits
 * done.
 */
#include "ui/navigator.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <QCoroSignal>

#include <memory>

Q_LOGGING_CATEGORY(lcNavigator, "Navigator")

namespace couchwave {

struct Navigator::Route
{
    bool popup = false;
    RouteToken* token = nullptr;
    // Shared so that the awaiting coroutine can still read the result after complete has deleted
    // the Route.
    std::shared_ptr<RouteResult> result = std::make_shared<RouteResult>();
};

namespace {

const QString kModuleBase = QStringLiteral("qrc:/qt/qml/Couchwave/Ui/");

QUrl routeUrl(const QString& type)
{
    // A name with a colon is used as a full URL; any other name, such as "Settings", becomes
    // Settings.qml in the module.
    return type.contains(QLatin1Char(':')) ? QUrl(type) : QUrl(kModuleBase + type + QStringLiteral(".qml"));
}

} // namespace

QString routeStyleName(RouteStyle style)
{
    switch (style) {
    case RouteStyle::standard: return QStringLiteral("standard");
    case RouteStyle::desktop: return QStringLiteral("desktop");
    case RouteStyle::none: return QStringLiteral("none");
    case RouteStyle::fade: return QStringLiteral("fade");
    case RouteStyle::slideUp: return QStringLiteral("slideUp");
    }
    // Reached only for a value outside the enum, which falls back to the standard style.
    return QStringLiteral("standard");
}

Navigator& Navigator::instance()
{
    // The navigator is created once and never deleted, and C++ ownership keeps the QML engine from
    // deleting it.
    static Navigator* navigator = new Navigator;
    return *navigator;
}

Navigator* Navigator::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void Navigator::attach(QQuickItem* stackView)
{
    if (m_stack == stackView)
        return;
    m_stack = stackView;
    Q_EMIT mountedChanged();
}

void Navigator::detach(QQuickItem* stackView)
{
    if (m_stack != stackView)
        return;
    m_stack = nullptr;
    // Nothing can answer any more: every caller gets no result.
    const auto open = m_order;
    for (QObject* item : open)
        complete(item);
    Q_EMIT mountedChanged();
}

QObject* Navigator::topRoute() const
{
    return m_order.isEmpty() ? nullptr : m_order.last();
}

Navigator::Route* Navigator::routeOf(QObject* item) const
{
    // The given object may be any object inside a route, so its QObject parents are tried first
    // and then its visual parents.
    for (QObject* o = item; o; o = o->parent()) {
        if (Route* r = m_routes.value(o))
            return r;
    }
    if (auto* quickItem = qobject_cast<QQuickItem*>(item)) {
        for (QQuickItem* i = quickItem; i; i = i->parentItem()) {
            if (Route* r = m_routes.value(i))
                return r;
        }
    }
    return nullptr;
}

QObject* Navigator::createRoute(const QString& type, const QVariantMap& properties, bool popup, QString* error)
{
    if (!m_stack) {
        *error = QStringLiteral("no window");
        return nullptr;
    }
    QQmlEngine* engine = qmlEngine(m_stack);
    auto* component = new QQmlComponent(engine, routeUrl(type), QQmlComponent::PreferSynchronous, m_stack);
    if (component->isError()) {
        *error = component->errorString();
        component->deleteLater();
        return nullptr;
    }
    QObject* item = nullptr;
    if (popup) {
        QVariantMap initial = properties;
        // The popup is parented to the window's content item rather than to the StackView.
        initial.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(m_stack->window()->contentItem()));
        item = component->createWithInitialProperties(initial, qmlContext(m_stack));
        component->deleteLater();
        if (!item) {
            *error = component->errorString();
            return nullptr;
        }
        // C++ ownership keeps the JavaScript engine from collecting the popup; complete deletes
        // it.
        QJSEngine::setObjectOwnership(item, QJSEngine::CppOwnership);
    } else {
        // The StackView creates the page from the component and destroys it when popped.
        QVariant pushed;
        QMetaObject::invokeMethod(m_stack, "pushRoute", Q_RETURN_ARG(QVariant, pushed),
            Q_ARG(QVariant, QVariant::fromValue<QObject*>(component)), Q_ARG(QVariant, properties),
            Q_ARG(QVariant, routeStyleName(m_defaultStyle)));
        item = pushed.value<QObject*>();
        if (!item) {
            *error = component->errorString();
            component->deleteLater();
            return nullptr;
        }
        // The component lives as long as the page and is deleted after it.
        connect(item, &QObject::destroyed, component, &QObject::deleteLater);
    }
    auto* route = new Route;
    route->popup = popup;
    route->token = new RouteToken(this);
    m_routes.insert(item, route);
    m_order.append(item);
    // On destruction the route completes without touching the item, which is already going away.
    connect(item, &QObject::destroyed, this, [this, item] { complete(item, false); });
    Q_EMIT routesChanged();
    Q_EMIT routeOpened(item);
    return item;
}

QCoro::Task<RouteResult> Navigator::await(QObject* item)
{
    Route* route = m_routes.value(item);
    if (!route)
        co_return std::nullopt;
    const std::shared_ptr<RouteResult> result = route->result;
    QPointer<RouteToken> token(route->token);
    // Only the shared result and a guarded token are kept here, because complete removes and
    // deletes the Route once done is emitted.
    co_await qCoro(token.data(), &RouteToken::done);
    if (token)
        token->deleteLater();
    // A copy: QCoro's co_return moves from an lvalue, and the route's result is shared.
    RouteResult value = *result;
    co_return value;
}

QCoro::Task<RouteResult> Navigator::pushPage(QString type, QVariantMap properties, std::optional<RouteStyle> style)
{
    // The default style is swapped for this one push, because createRoute reads it, and it is
    // restored before anything is awaited.
    const RouteStyle saved = m_defaultStyle;
    if (style)
        m_defaultStyle = *style;
    QString error;
    QObject* item = createRoute(type, properties, false, &error);
    m_defaultStyle = saved;
    if (!item) {
        qCWarning(lcNavigator).noquote() << "Cannot open page" << type << error;
        co_return std::nullopt;
    }
    co_return co_await await(item);
}

QCoro::Task<RouteResult> Navigator::showDialog(QString type, QVariantMap properties)
{
    QString error;
    QObject* item = createRoute(type, properties, true, &error);
    if (!item) {
        qCWarning(lcNavigator).noquote() << "Cannot open dialog" << type << error;
        co_return std::nullopt;
    }
    // Dialogs must be opened after they are created, whereas a page is shown by the push itself.
    QMetaObject::invokeMethod(item, "open");
    co_return co_await await(item);
}

QCoro::Task<RouteResult> Navigator::showSheet(QString type, QVariantMap properties)
{
    co_return co_await showDialog(std::move(type), std::move(properties));
}

void Navigator::finish(QObject* routeItem, const QVariant& result)
{
    Route* route = routeOf(routeItem);
    if (!route)
        return;
    // The route found may belong to an ancestor of the given object, so the route's own item is
    // looked up.
    QObject* item = m_routes.key(route);
    *route->result = result;
    if (route->popup) {
        // Its closed handler cancels, which completes with the result set here.
        QMetaObject::invokeMethod(item, "close");
        complete(item);
    } else {
        QMetaObject::invokeMethod(m_stack, "popRoute", Q_ARG(QVariant, QVariant::fromValue(item)));
        complete(item);
    }
}

void Navigator::cancel(QObject* routeItem)
{
    Route* route = routeOf(routeItem);
    if (!route)
        return;
    QObject* item = m_routes.key(route);
    if (!route->popup && m_stack)
        QMetaObject::invokeMethod(m_stack, "popRoute", Q_ARG(QVariant, QVariant::fromValue(item)));
    complete(item);
}

void Navigator::complete(QObject* item, bool alive)
{
    Route* route = m_routes.take(item);
    if (!route)
        return;
    m_order.removeAll(item);
    // Only a live popup is closed and deleted here; the StackView destroys pages when they are
    // popped, and an item that is already destroyed needs nothing.
    if (route->popup && alive) {
        QMetaObject::invokeMethod(item, "close");
        item->deleteLater();
    }
    Q_EMIT route->token->done(); // resumes the caller
    delete route;
    Q_EMIT routesChanged();
}

} // namespace couchwave
