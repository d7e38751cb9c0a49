#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;


namespace couchwave {

// How a pushed page comes in; the desktop style is the default on the desktop.
enum class RouteStyle { standard, desktop, none, fade, slideUp };

using RouteResult = std::optional<QVariant>;

// What a caller of the navigator awaits: done() when its route closes.
class RouteToken : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done();
};

// The one navigator of the window (`Navigator` in QML), over the root view's StackView.
// Pages, dialogs and sheets are created from the QML module by type name; each call
// completes with the route's result, or no result when it was closed any other way
// (Escape, a tap beside a sheet, the window going away).
class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool mounted READ isMounted NOTIFY mountedChanged)
    Q_PROPERTY(int openRoutes READ openRoutes NOTIFY routesChanged)
public:
    static Navigator& instance();
    static Navigator* create(QQmlEngine*, QJSEngine*);

    // The root view hands over its StackView; its window shows dialogs and sheets.
    Q_INVOKABLE void attach(QQuickItem* stackView);
    Q_INVOKABLE void detach(QQuickItem* stackView);
    bool isMounted() const { return !m_stack.isNull(); }

    void setDefaultRouteStyle(RouteStyle style) { m_defaultStyle = style; }

    QCoro::Task<RouteResult> pushPage(QString type, QVariantMap properties = {},
        std::optional<RouteStyle> style = std::nullopt);
    QCoro::Task<RouteResult> showDialog(QString type, QVariantMap properties = {});
    // A bottom sheet: a PopupPanel (or a type built on it) at the bottom of the window.
    QCoro::Task<RouteResult> showSheet(QString type, QVariantMap properties = {});

    // Called by a route's own item (or any item inside it) to close it with a result.
    Q_INVOKABLE void finish(QObject* routeItem, const QVariant& result);
    // Closes the route with no result.
    Q_INVOKABLE void cancel(QObject* routeItem);

    int openRoutes() const { return int(m_routes.size()); }
    // The item of the most recently opened route still open (for tests and services).
    QObject* topRoute() const;

Q_SIGNALS:
    void mountedChanged();
    void routesChanged();
    void routeOpened(QObject* routeItem);

private:
    struct Route;
    Navigator() = default;

    QObject* createRoute(const QString& type, const QVariantMap& properties, bool popup, QString* error);
    QCoro::Task<RouteResult> await(QObject* item);
    Route* routeOf(QObject* item) const;
    void complete(QObject* item, bool alive = true);

    QPointer<QQuickItem> m_stack;
    RouteStyle m_defaultStyle = RouteStyle::standard;
    QHash<QObject*, Route*> m_routes;
    QList<QObject*> m_order;
};

QString routeStyleName(RouteStyle style);

} // namespace couchwave
