#pragma once

#include "ui/media/media_tab_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace couchwave {

class AboutModel;
class AppServices;
class Navigator;
class Notices;
class TranslationSettings;

// The tabs in HomeTab order (core/enums.h is kept out of moc's sight: moc cannot parse it).
enum class HomeTabIndex { media, history, devices, settings, about };

// The home page's decisions: the tab shown, its fall-back in the compact layout, the
// destinations of the drawer and the side panel, the action button of each tab and the
// server-down warning.
class HomeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wiring makes the home page's model.")
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(int bottomBarIndex READ bottomBarIndex NOTIFY tabChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(bool historySelectionMode READ historySelectionMode WRITE setHistorySelectionMode NOTIFY actionChanged)
    Q_PROPERTY(QString action READ action NOTIFY actionChanged)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY actionChanged)
    Q_PROPERTY(bool servicesStarted READ servicesStarted NOTIFY serverWarningChanged)
    Q_PROPERTY(bool serverWarning READ serverWarning NOTIFY serverWarningChanged)
    Q_PROPERTY(couchwave::MediaTabModel* mediaTab READ mediaTab NOTIFY tabModelsChanged)
    // The other tabs' models; null shows a placeholder.
    Q_PROPERTY(QObject* historyTab READ historyTab NOTIFY tabModelsChanged)
    Q_PROPERTY(QObject* devicesTab READ devicesTab NOTIFY tabModelsChanged)
    Q_PROPERTY(QObject* settingsTab READ settingsTab NOTIFY tabModelsChanged)
    // The about tab's model; null until the wiring gives the page one.
    Q_PROPERTY(QObject* aboutModel READ aboutModel NOTIFY aboutModelChanged)
public:
    static constexpr int kTabCount = 5;
    static constexpr int kWarningDestination = 5;

    // `services` may be null (nothing is started, the server counts as running). Everything
    // given must outlive the model.
    HomeModel(AppServices* services, Navigator& navigator, Notices& notices, const TranslationSettings& texts,
        QObject* parent = nullptr);
    ~HomeModel() override;

    // Makes the about page's models: the tab's own, and one for each page pushed from
    // the drawer.
    using AboutFactory = std::function<std::unique_ptr<AboutModel>()>;
    void setAboutFactory(AboutFactory make);
    QObject* aboutModel() const;

    int tab() const { return int(m_tab); }
        // The bottom bar shows the first three tabs only.
    int bottomBarIndex() const { return m_tab <= HomeTabIndex::devices ? int(m_tab) : 0; }
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    bool historySelectionMode() const { return m_historySelectionMode; }
    void setHistorySelectionMode(bool mode);
    // "quickOptions", "clear", "add" or empty: the current tab's action button.
    QString action() const;
    // Whether the current action has a handler: a button with none stays disabled.
    bool actionEnabled() const;
    // What the action button does on the tab whose action is `action` ("quickOptions" opens
    // the quick options sheet, "clear" the history's clear confirmation, "add" the picker).
    void setActionHandler(const QString& action, std::function<void()> handler);
    // The tabs' models (none shows a placeholder); each must outlive the home page.
    MediaTabModel* mediaTab() const { return m_mediaTab; }
    void setMediaTab(MediaTabModel* model);
    QObject* historyTab() const { return m_tabModels[int(HomeTabIndex::history)]; }
    QObject* devicesTab() const { return m_tabModels[int(HomeTabIndex::devices)]; }
    QObject* settingsTab() const { return m_tabModels[int(HomeTabIndex::settings)]; }
    // For the history, devices and settings tabs.
    void setTabModel(HomeTabIndex tab, QObject* model);
    // Makes a tab's model (through setTabModel) the first time the tab is shown, so that
    // the tabs not yet seen cost nothing before the first frame.
    using TabFactory = std::function<void()>;
    void setTabFactory(HomeTabIndex tab, TabFactory make);
    // The tab is about to be shown: its model is made now unless it was made before.
    Q_INVOKABLE void prepareTab(int index);
    // The action button was pressed.
    Q_INVOKABLE void triggerAction();
    bool servicesStarted() const { return m_servicesStarted; }
    bool serverWarning() const;

    Q_INVOKABLE void selectTab(int index);
    // A destination of the drawer (drawer true) or of the side panel was chosen.
    Q_INVOKABLE void onDestinationSelected(int index, bool drawer);
    Q_INVOKABLE void confirmRestartServices();
    // Starts the services, once: the root view calls it when the window's first frame is on
    // screen, or at once for a window that starts hidden.
    void afterFirstFrame();

    QCoro::Task<void> confirmRestart();
    QCoro::Task<void> runAfterFirstFrame();

Q_SIGNALS:
    void tabChanged();
    void compactChanged();
    void actionChanged();
    void serverWarningChanged();
    void tabModelsChanged();
    void aboutModelChanged();
    // The page's tab was chosen (for the tab state of the application).
    void tabSelected(int tab);

private:
    HomeTabIndex m_tab = HomeTabIndex::media;
    bool m_compact = false;
    bool m_historySelectionMode = false;
    bool m_servicesStarted = false;
    bool m_firstFrameDone = false;
    std::map<QString, std::function<void()>> m_actionHandlers;
    QPointer<MediaTabModel> m_mediaTab;
    std::array<QPointer<QObject>, kTabCount> m_tabModels;
    std::array<TabFactory, kTabCount> m_tabFactories;
    QPointer<AppServices> m_services;
    Navigator& m_navigator;
    Notices& m_notices;
    const TranslationSettings& m_texts;
    AboutFactory m_makeAbout;
    std::unique_ptr<AboutModel> m_about;
};

} // namespace couchwave
