#include "ui/shell/navigator.h"

#include "core/one_shot.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNavigator, "Navigator")

namespace couchwave {

namespace {

const QString kModuleBase = QStringLiteral("qrc:/qt/qml/Couchwave/Ui/");

QUrl routeUrl(const QString& type)
{
    return type.contains(QLatin1Char(':')) ? QUrl(type) : QUrl(kModuleBase + type + QStringLiteral(".qml"));
}

} // namespace

struct Navigator::Entry
{
    quint64 id = 0;
    RouteKind kind = RouteKind::page;
    RouteStyle style = RouteStyle::standard;
    bool onTop = false;
    QPointer<QObject> item;
    // Resumes the route's caller on a later pass of the event loop, through the application
    // object: nothing that goes in between (the entry, a flush of deferred deletions) can
    // drop the resumption and leave the caller waiting for ever.
    OneShot<RouteResult> answer;
};

QString routeStyleName(RouteStyle style)
{
    switch (style) {
    case RouteStyle::standard: return QStringLiteral("standard");
    case RouteStyle::desktop: return QStringLiteral("desktop");
    case RouteStyle::none: return QStringLiteral("none");
    case RouteStyle::fade: return QStringLiteral("fade");
    case RouteStyle::slideUp: return QStringLiteral("slideUp");
    }
    return QStringLiteral("standard");
}

bool RouteHandle::isOpen() const
{
    return m_navigator && m_navigator->entryById(m_id);
}

QObject* RouteHandle::item() const
{
    Navigator::Entry* entry = m_navigator ? m_navigator->entryById(m_id) : nullptr;
    return entry ? entry->item.data() : nullptr;
}

void RouteHandle::close() const
{
    if (m_navigator)
        m_navigator->close(m_id, std::nullopt);
}

void RouteHandle::close(const QVariant& result) const
{
    if (m_navigator)
        m_navigator->close(m_id, result);
}

Navigator::Navigator() = default;
Navigator::~Navigator() = default;

std::unique_ptr<Navigator> createNavigator(StateContainer&)
{
    return std::make_unique<Navigator>();
}

bool Navigator::isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

void Navigator::attach(QQuickItem* routeStack)
{
    if (m_stack == routeStack)
        return;
    m_stack = routeStack;
    Q_EMIT mountedChanged();
}

void Navigator::detach(QQuickItem* routeStack)
{
    if (m_stack != routeStack)
        return;
    // Nothing can answer any more: every caller gets no result.
    popToRoot();
    m_stack = nullptr;
    Q_EMIT mountedChanged();
}

void Navigator::setHost(QObject* window)
{
    if (m_host == window)
        return;
    m_host = window;
    Q_EMIT mountedChanged();
}

QObject* Navigator::topRoute() const
{
    return m_routes.empty() ? nullptr : m_routes.back()->item.data();
}

Navigator::Entry* Navigator::entryById(quint64 id) const
{
    const auto found = std::find_if(m_routes.begin(), m_routes.end(), [id](const auto& e) { return e->id == id; });
    return found == m_routes.end() ? nullptr : found->get();
}

Navigator::Entry* Navigator::entryOf(QObject* item) const
{
    const auto find = [this](QObject* o) -> Entry* {
        const auto found = std::find_if(m_routes.begin(), m_routes.end(), [o](const auto& e) { return e->item == o; });
        return found == m_routes.end() ? nullptr : found->get();
    };
    for (QObject* o = item; o; o = o->parent()) {
        if (Entry* e = find(o))
            return e;
    }
    if (auto* quickItem = qobject_cast<QQuickItem*>(item)) {
        for (QQuickItem* i = quickItem; i; i = i->parentItem()) {
            if (Entry* e = find(i))
                return e;
        }
    }
    return nullptr;
}

void Navigator::askForStack()
{
    if (m_stack)
        return;
    m_mountAsked = true;
    Q_EMIT sceneNeededChanged();
    // The route about to open keeps the scene from here on; without one it may go again.
    m_mountAsked = false;
}

QObject* Navigator::createItem(Route& route, RouteStyle style, QString* error)
{
    askForStack();
    if (!m_stack) {
        *error = QStringLiteral("no window");
        return nullptr;
    }
    // Each route on top stands over those on top before it.
    const qreal z = kTopLayerZ + qreal(std::count_if(m_routes.begin(), m_routes.end(), [](const auto& e) { return e->onTop; }));
    if (route.m_onTop)
        m_topLayer.arriving(m_stack->window());
    QQmlEngine* engine = qmlEngine(m_stack);
    QQmlComponent component(engine, routeUrl(route.m_type), QQmlComponent::PreferSynchronous);
    if (component.isError()) {
        *error = component.errorString();
        if (route.m_onTop)
            m_topLayer.closed(nullptr);
        return nullptr;
    }
    QVariantMap initial = route.m_properties;
    if (route.m_model) {
        QJSEngine::setObjectOwnership(route.m_model.get(), QJSEngine::CppOwnership);
        initial.insert(QStringLiteral("model"), QVariant::fromValue(route.m_model.get()));
    }
    QObject* item = nullptr;
    if (route.m_kind == RouteKind::page) {
        item = component.createWithInitialProperties(initial, qmlContext(m_stack));
        if (item) {
            QVariant pushed;
            if (route.m_onTop) {
                QMetaObject::invokeMethod(m_stack, "pushOnTop", Q_RETURN_ARG(QVariant, pushed),
                    Q_ARG(QVariant, QVariant::fromValue(item)), Q_ARG(QVariant, routeStyleName(style)), Q_ARG(QVariant, z));
            } else {
                QMetaObject::invokeMethod(m_stack, "pushRoute", Q_RETURN_ARG(QVariant, pushed),
                    Q_ARG(QVariant, QVariant::fromValue(item)), Q_ARG(QVariant, routeStyleName(style)));
            }
        }
    } else {
        initial.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(m_stack->window()->contentItem()));
        if (route.m_onTop)
            initial.insert(QStringLiteral("z"), z);
        item = component.createWithInitialProperties(initial, qmlContext(m_stack));
    }
    if (!item) {
        *error = component.errorString();
        if (route.m_onTop)
            m_topLayer.closed(nullptr);
        return nullptr;
    }
    // The stack destroys a page once it has left; its QObject parent keeps it from the
    // collector until then. A dialog or sheet goes once closed, but it is the stack's too:
    // a window torn down while one still closes takes it along, with its running
    // animations, before the engine they write through goes.
    item->setParent(m_stack);
    if (route.m_kind == RouteKind::page)
        QJSEngine::setObjectOwnership(item, QJSEngine::JavaScriptOwnership);
    else
        QJSEngine::setObjectOwnership(item, QJSEngine::CppOwnership);
    // The view model lives as long as its view, exit transition included.
    if (route.m_model)
        route.m_model.release()->setParent(item);
    return item;
}

std::pair<RouteHandle, QCoro::Task<RouteResult>> Navigator::openRoute(Route route)
{
    const RouteStyle style = route.m_style.value_or(m_defaultStyle);
    QString error;
    QObject* item = createItem(route, style, &error);
    if (!item) {
        Q_EMIT sceneNeededChanged();
        qCWarning(lcNavigator).noquote() << "Cannot open" << route.m_type << error;
        auto nothing = []() -> QCoro::Task<RouteResult> { co_return std::nullopt; };
        return {RouteHandle(), nothing()};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = m_nextId++;
    entry->kind = route.m_kind;
    entry->style = style;
    entry->onTop = route.m_onTop;
    entry->item = item;
    Entry* raw = entry.get();
    m_routes.push_back(std::move(entry));
    const quint64 id = raw->id;
    // A view that goes away by itself answers nothing.
    connect(item, &QObject::destroyed, this, [this, id] { complete(id); });
    if (route.m_kind != RouteKind::page)
        QMetaObject::invokeMethod(item, "open");
    if (route.m_onTop)
        m_topLayer.opened(item);
    Q_EMIT routesChanged();
    Q_EMIT sceneNeededChanged();
    Q_EMIT routeOpened(item);
    return {RouteHandle(this, id), awaitEntry(raw)};
}

std::pair<RouteHandle, QCoro::Task<RouteResult>> Navigator::replaceRoute(const RouteHandle& old, Route route)
{
    auto opened = openRoute(std::move(route));
    if (old.m_navigator == this)
        close(old.m_id, std::nullopt, false);
    return opened;
}

QCoro::Task<RouteResult> Navigator::awaitEntry(Entry* entry)
{
    // A copy shares the answer: the entry goes when its route closes, before this resumes.
    OneShot<RouteResult> answer = entry->answer;
    auto waiting = answer.wait();
    const std::optional<RouteResult> given = co_await waiting;
    RouteResult value = given.value_or(std::nullopt);
    co_return value;
}

void Navigator::popToRoot()
{
    while (!m_routes.empty())
        close(m_routes.back()->id, std::nullopt);
}

void Navigator::finish(QObject* routeItem, const QVariant& result)
{
    if (Entry* entry = entryOf(routeItem))
        close(entry->id, result);
}

void Navigator::cancel(QObject* routeItem)
{
    if (Entry* entry = entryOf(routeItem))
        close(entry->id, std::nullopt);
}

void Navigator::close(quint64 id, RouteResult result, bool animated)
{
    Entry* entry = entryById(id);
    if (!entry)
        return;
    const RouteKind kind = entry->kind;
    const QPointer<QObject> item = entry->item;
    complete(id, std::move(result));
    if (!item)
        return;
    if (kind == RouteKind::page) {
        // The stack runs the page's own exit transition, then destroys it.
        if (m_stack) {
            QMetaObject::invokeMethod(m_stack, "removeRoute", Q_ARG(QVariant, QVariant::fromValue(item.data())),
                Q_ARG(QVariant, animated));
        } else {
            item->deleteLater();
        }
        return;
    }
    // A dialog or sheet closes with its exit transition and goes once it is closed. A sheet
    // that stepped aside for a page learns that it must not open again when the page goes.
    if (item->metaObject()->indexOfProperty("routeClosed") >= 0)
        item->setProperty("routeClosed", true);
    connect(item, SIGNAL(closed()), item, SLOT(deleteLater()));
    QMetaObject::invokeMethod(item, "close");
    if (!animated || !item->property("visible").toBool())
        item->deleteLater();
}

void Navigator::complete(quint64 id, RouteResult result)
{
    const auto found = std::find_if(m_routes.begin(), m_routes.end(), [id](const auto& e) { return e->id == id; });
    if (found == m_routes.end())
        return;
    std::unique_ptr<Entry> entry = std::move(*found);
    m_routes.erase(found);
    if (entry->onTop)
        m_topLayer.closed(entry->item);
    entry->answer.set(std::move(result));
    Q_EMIT routesChanged();
    Q_EMIT sceneNeededChanged();
}

} // namespace couchwave
