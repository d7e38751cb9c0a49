#pragma once

#include "ui/shell/window_objects.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace couchwave {

class HomeModel;
class WelcomeGateModel;

// The window of the application: a QML engine with the module `Couchwave.Ui` and the
// icon font, running RootApp over the home page's model, its singletons the objects given.
class RootView : public QObject
{
    Q_OBJECT
public:
    // The objects must outlive the view.
    explicit RootView(const WindowObjects& objects, QObject* parent = nullptr);
    ~RootView() override;

    // Creates the window (hidden) over `home` and, when given, the onboarding's gate; both
    // must outlive the view. False with the errors logged when it cannot be loaded.
    bool load(HomeModel& home, WelcomeGateModel* welcome = nullptr);
    QQuickWindow* window() const;
    QQmlApplicationEngine& engine() { return *m_engine; }

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QTimer m_trim;
    bool m_startTrimmed = false;
};

} // namespace couchwave
