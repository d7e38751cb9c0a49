#pragma once

#include <QObject>
#include <QVariant>

namespace couchwave {

// The instance a QML engine's singleton of type T shows. Whoever makes an engine gives it
// the instances it owns before anything is loaded; the singleton's create() reads them
// back, so two engines (two windows, two tests) never share one.
namespace engine_singletons_detail {
template<typename T>
QByteArray key()
{
    return QByteArrayLiteral("couchwave.singleton.") + T::staticMetaObject.className();
}
} // namespace engine_singletons_detail

template<typename T>
void giveEngineSingleton(QObject& engine, T& instance)
{
    engine.setProperty(engine_singletons_detail::key<T>().constData(), QVariant::fromValue<QObject*>(&instance));
}

// Null when the engine was given none; QML then reports the singleton as unavailable.
template<typename T>
T* engineSingleton(QObject* engine)
{
    if (!engine)
        return nullptr;
    return qobject_cast<T*>(engine->property(engine_singletons_detail::key<T>().constData()).template value<QObject*>());
}

} // namespace couchwave
