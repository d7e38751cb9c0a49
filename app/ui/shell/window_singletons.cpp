#include "ui/shell/window_singletons.h"

#include "core/engine_singletons.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace couchwave {

namespace {

// The engine's own, kept by its owner: the engine must never collect it.
template<typename T>
T* givenTo(QQmlEngine* engine)
{
    T* instance = engineSingleton<T>(engine);
    if (instance)
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

} // namespace

Navigator* NavigatorSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return givenTo<Navigator>(engine);
}

SnackbarService* SnackbarSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return givenTo<SnackbarService>(engine);
}

ThemeController* ThemeSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return givenTo<ThemeController>(engine);
}

} // namespace couchwave
