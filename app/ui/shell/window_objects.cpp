/*
 * Connects the object graph to a window's QML engine: readWindowObjects fetches the four shared
 * objects from the container, and giveToEngine registers each as an engine singleton so that QML's
 * Navigator, Snackbar, Tr and Theme resolve to them.
 */
#include "ui/shell/window_objects.h"

#include "core/engine_singletons.h"
#include "i18n/translation_settings.h"
#include "ui/controls/theme.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"

#include <QQmlEngine>

namespace couchwave {

void giveToEngine(QQmlEngine& engine, const WindowObjects& objects)
{
    giveEngineSingleton(engine, objects.navigator);
    giveEngineSingleton(engine, objects.notices);
    giveEngineSingleton(engine, objects.texts);
    giveEngineSingleton(engine, objects.theme);
}

WindowObjects readWindowObjects(StateContainer& container)
{
    return WindowObjects{
        .navigator = container.read(navigatorProvider),
        .notices = container.read(snackbarProvider),
        .texts = container.read(translationSettingsProvider),
        .theme = container.read(themeProvider),
    };
}

} // namespace couchwave
