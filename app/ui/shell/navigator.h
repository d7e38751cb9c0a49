#pragma once

#include "core/state_container.h"
#include "ui/shell/top_layer_guard.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace couchwave {

// How a pushed page comes in and goes out; the desktop style is the default on the desktop.
enum class RouteStyle { standard, desktop, none, fade, slideUp };

// A page on the stack, a centred dialog, or a bottom sheet.
enum class RouteKind { page, dialog, sheet };

// What a route answered: nothing when it was closed without an answer (Escape, a tap
// beside a sheet, the window going away).
using RouteResult = std::optional<QVariant>;

// What to open: a QML type of the module `Couchwave.Ui`, the view model it shows (the
// route owns it from then on and hands it to the view as its `model`), and any further
// properties of the view.
class Route
{
public:
    static Route page(QString type) { return Route(RouteKind::page, std::move(type)); }
    static Route dialog(QString type) { return Route(RouteKind::dialog, std::move(type)); }
    static Route sheet(QString type) { return Route(RouteKind::sheet, std::move(type)); }

    Route withModel(std::unique_ptr<QObject> model) &&
    {
        m_model = std::move(model);
        return std::move(*this);
    }
    Route with(const QString& property, const QVariant& value) &&
    {
        m_properties.insert(property, value);
        return std::move(*this);
    }
    Route styled(RouteStyle style) &&
    {
        m_style = style;
        return std::move(*this);
    }
    // Opens above every open dialog, sheet, menu and drawer, whichever opened first: what asks
    // the user to decide, and the dialogs it opens itself. It takes the focus and keeps it;
    // nothing beneath takes a key until it closes, and then the focus goes back.
    Route onTop() &&
    {
        m_onTop = true;
        return std::move(*this);
    }

private:
    friend class Navigator;
    Route(RouteKind kind, QString type)
        : m_kind(kind)
        , m_type(std::move(type))
    {
    }

    RouteKind m_kind;
    QString m_type;
    std::unique_ptr<QObject> m_model;
    QVariantMap m_properties;
    std::optional<RouteStyle> m_style;
    bool m_onTop = false;
};

class Navigator;

// Lets the code that opened a route close it; does nothing once the route has closed.
class RouteHandle
{
public:
    RouteHandle() = default;

    bool isOpen() const;
    // The route's view item while it is open.
    QObject* item() const;
    // Closes the route with no result, or with `result`, by the route's own transition,
    // whether it is on top or not.
    void close() const;
    void close(const QVariant& result) const;

private:
    friend class Navigator;
    RouteHandle(Navigator* navigator, quint64 id)
        : m_navigator(navigator)
        , m_id(id)
    {
    }

    QPointer<Navigator> m_navigator;
    quint64 m_id = 0;
};

// A route just opened: its handle, and the result it will answer, of the type asked for
// (no result when it answered nothing or a value of another type).
template<typename T>
struct OpenedRoute
{
    RouteHandle handle;
    QCoro::Task<std::optional<T>> result;
};

// The navigator of the window (`Navigator` in QML), over the root view's route stack.
// Pages, dialogs and sheets are created from the QML module by type name; each route
// completes with its result when it closes.
class Navigator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool mounted READ isMounted NOTIFY mountedChanged)
    Q_PROPERTY(int openRoutes READ openRoutes NOTIFY routesChanged)
    // Whether the window's pages must exist though it is hidden: a route is open (it comes
    // back as it was left), or one is being opened while there is no route stack.
    Q_PROPERTY(bool sceneNeeded READ isSceneNeeded NOTIFY sceneNeededChanged)
public:
    Navigator();
    ~Navigator() override;

    // The root view hands over its route stack; its window shows dialogs and sheets.
    Q_INVOKABLE void attach(QQuickItem* routeStack);
    Q_INVOKABLE void detach(QQuickItem* routeStack);
    // The window that builds a route stack whenever one is needed (it lets its pages go
    // while hidden); null when it goes.
    Q_INVOKABLE void setHost(QObject* window);
    // Routes can be opened: there is a route stack, or a window that builds one.
    bool isMounted() const { return !m_stack.isNull() || !m_host.isNull(); }
    bool isSceneNeeded() const { return m_mountAsked || !m_routes.empty(); }

    void setDefaultRouteStyle(RouteStyle style) { m_defaultStyle = style; }

    // Opens the route now; its result is typed as T.
    template<typename T>
    OpenedRoute<T> open(Route route)
    {
        auto [handle, result] = openRoute(std::move(route));
        return {handle, typedResult<T>(std::move(result))};
    }
    // Opens `route` in place of `old`, which closes at once with no result.
    template<typename T>
    OpenedRoute<T> replace(const RouteHandle& old, Route route)
    {
        auto [handle, result] = replaceRoute(old, std::move(route));
        return {handle, typedResult<T>(std::move(result))};
    }
    // Closes every open route, newest first, each by its own transition, with no result.
    void popToRoot();

    // Called by a route's own item (or any item inside it) to close it with a result.
    Q_INVOKABLE void finish(QObject* routeItem, const QVariant& result);
    // Closes the route with no result.
    Q_INVOKABLE void cancel(QObject* routeItem);

    int openRoutes() const { return int(m_routes.size()); }
    // The item of the most recently opened route still open (for tests and services).
    QObject* topRoute() const;

    // The untyped form of open(), for callers that take the answer as it comes.
    std::pair<RouteHandle, QCoro::Task<RouteResult>> openRoute(Route route);
    std::pair<RouteHandle, QCoro::Task<RouteResult>> replaceRoute(const RouteHandle& old, Route route);

Q_SIGNALS:
    void mountedChanged();
    void sceneNeededChanged();
    void routesChanged();
    void routeOpened(QObject* routeItem);

private:
    friend class RouteHandle;
    struct Entry;

    template<typename T>
    static QCoro::Task<std::optional<T>> typedResult(QCoro::Task<RouteResult> raw)
    {
        const RouteResult answer = co_await raw;
        if (!answer)
            co_return std::nullopt;
        QVariant value = *answer;
        if (value.metaType() != QMetaType::fromType<T>()) {
            // QML hands numbers over as it likes (int or double); nothing else converts.
            if (!std::is_arithmetic_v<T> || std::is_same_v<T, bool> || !isNumber(value)
                || !value.convert(QMetaType::fromType<T>()))
                co_return std::nullopt;
        }
        T typed = value.template value<T>();
        co_return typed;
    }

    static bool isNumber(const QVariant& value);
    // Asks the window for its route stack when it has none (its pages were let go while it
    // was hidden); the window builds it at once.
    void askForStack();
    QObject* createItem(Route& route, RouteStyle style, QString* error);
    QCoro::Task<RouteResult> awaitEntry(Entry* entry);
    Entry* entryOf(QObject* item) const;
    Entry* entryById(quint64 id) const;
    void close(quint64 id, RouteResult result, bool animated = true);
    void complete(quint64 id, RouteResult result = std::nullopt);

    QPointer<QQuickItem> m_stack;
    QPointer<QObject> m_host;
    RouteStyle m_defaultStyle = RouteStyle::standard;
    std::vector<std::unique_ptr<Entry>> m_routes;
    quint64 m_nextId = 1;
    bool m_mountAsked = false;
    TopLayerGuard m_topLayer;
};

QString routeStyleName(RouteStyle style);

std::unique_ptr<Navigator> createNavigator(StateContainer& container);
inline constexpr Provider<Navigator> navigatorProvider{"navigatorProvider", &createNavigator};

} // namespace couchwave
