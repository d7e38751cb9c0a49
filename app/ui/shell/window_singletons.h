#pragma once

#include "ui/controls/theme.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"

#include <QtQml/qqml.h>

namespace couchwave {

// The window's objects as QML sees them: `Navigator`, `Snackbar` and `Theme` are the ones
// the engine was given (see WindowObjects), never objects of QML's own making. Each type is
// default-constructible, so QML would make one itself unless a foreign singleton says how.

struct NavigatorSingleton
{
    Q_GADGET
    QML_FOREIGN(couchwave::Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON
public:
    static Navigator* create(QQmlEngine* engine, QJSEngine*);
};

struct SnackbarSingleton
{
    Q_GADGET
    QML_FOREIGN(couchwave::SnackbarService)
    QML_NAMED_ELEMENT(Snackbar)
    QML_SINGLETON
public:
    static SnackbarService* create(QQmlEngine* engine, QJSEngine*);
};

struct ThemeSingleton
{
    Q_GADGET
    QML_FOREIGN(couchwave::ThemeController)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
public:
    static ThemeController* create(QQmlEngine* engine, QJSEngine*);
};

} // namespace couchwave
