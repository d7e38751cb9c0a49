#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace couchwave {

// The tray icon with its tooltip and its two-entry menu ("open", "close"). A left click asks
// to toggle the window, the entries to show it or to quit; the owner decides what happens.
class TrayShell : public QObject
{
    Q_OBJECT
public:
    struct Labels
    {
        QString show;
        QString quit;
    };

    static inline const QString kTooltip = QStringLiteral("Couchwave");

    explicit TrayShell(QObject* parent = nullptr);
    ~TrayShell() override;

    // Sets up the icon, its menu in `labels` and its tooltip, replacing any icon there is.
    // Never fails towards the caller: a failure is logged and the application runs on.
    void initTray(const Labels& labels);
    // Removes the icon (the exit does this before it ends).
    void removeTray();

    // Whether an icon is on a tray that can bring the window back.
    bool isAvailable() const;
    QSystemTrayIcon* icon() const { return m_icon.get(); }

    // The icon, named by the application's id (the desktop file name) for the panel's icon
    // theme where the theme has it, with pixmaps drawn to stay visible on light and dark
    // panels alike: panels do not tint tray icons as a menu bar tints a template image.
    static QIcon trayIcon();

Q_SIGNALS:
    void toggleRequested();
    void showRequested();
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace couchwave
