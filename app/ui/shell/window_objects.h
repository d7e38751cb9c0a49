#pragma once

class QQmlEngine;

namespace couchwave {

class Navigator;
class SnackbarService;
class StateContainer;
class ThemeController;
class TranslationSettings;

// What every screen of a window shows itself through. The application's object graph owns
// them (a test owns its own); the window's engine shows them as its singletons.
struct WindowObjects
{
    Navigator& navigator;
    SnackbarService& notices;
    TranslationSettings& texts;
    ThemeController& theme;
};

// Gives `engine` the objects as its `Navigator`, `Snackbar`, `Tr` and `Theme`, before it
// loads anything; they must outlive it.
void giveToEngine(QQmlEngine& engine, const WindowObjects& objects);

// The container's (made now where they are not yet).
WindowObjects readWindowObjects(StateContainer& container);

} // namespace couchwave
