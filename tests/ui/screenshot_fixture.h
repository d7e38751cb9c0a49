#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QQuickWindow;

namespace couchwave::test {

// Pictures for people are taken by a disabled test that a child process runs under Xvfb
// with the default renderer (the software one drops Material backgrounds); the enabled test
// that starts it checks that every picture is there.

// Where the picture `name` (without ".png") is saved.
QString shotPath(const QString& name);

// Saves the window's picture as `name` once it stands still: its transitions have ended.
void saveShot(QQuickWindow* window, const QString& name);

// Every screen in every variant: "screen-variant".
QStringList shotNames(const QStringList& screens, const QStringList& variants);

// Runs the test `captureTest` ("Suite.DISABLED_Capture") in a child on a fresh X display and
// expects each of `names` to have been saved; skips when no display can be had. Each name
// with "light" in it whose "dark" twin is also named must be the lighter picture of the two,
// and each pair of `different` must differ where it shows something the other does not.
void expectShotsFromChild(const QString& captureTest, const QStringList& names,
    const QList<std::pair<QString, QString>>& different = {});

// The two saved pictures have the same size and differ in more than a few pixels.
void expectShotsDiffer(const QString& a, const QString& b);
// The saved picture `light` is lighter on the whole than `dark`: the dark theme reached the
// surfaces and the light one did not stay behind.
void expectLighter(const QString& light, const QString& dark);

} // namespace couchwave::test
