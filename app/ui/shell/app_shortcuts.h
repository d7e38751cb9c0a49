#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QQuickWindow;

namespace couchwave {

class Navigator;

// The application's keys: Escape pops the top route when that route allows it (a page
// whose `canPop` is false keeps it), and does nothing while a popup is open, since the
// popup takes Escape itself; Control+Q exits from any window of the application, dialogs
// included.
class AppShortcuts : public QObject
{
    Q_OBJECT
public:
    AppShortcuts(QQuickWindow& window, Navigator& navigator, std::function<void()> exit, QObject* parent = nullptr);
    ~AppShortcuts() override;

    // Pops the top route when one may be popped; true when it did.
    bool popTopRoute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool popupIsOpen() const;

    QPointer<QQuickWindow> m_window;
    Navigator& m_navigator;
    std::function<void()> m_exit;
};

} // namespace couchwave
