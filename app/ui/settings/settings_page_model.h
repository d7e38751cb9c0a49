#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace couchwave {

class HistoryNotifier;
class Navigator;
class Notices;
class PlatformChannel;
class ServiceRestarts;
class SettingsNotifier;
class SettingsSubscreens;
class TranslationSettings;
class UrlLauncher;

// The settings screen, embedded in the home page's settings tab or pushed as a page of its
// own: the settings as its rows show them, the prompts that change them and the follow-up
// (server and discovery restart, launch at login). It holds nothing of its own: every
// property is read from the settings and the history, and `changed` says when to read again.
class SettingsPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wiring makes the settings screen's model.")
    Q_PROPERTY(QStringList mediaFolders READ mediaFolders NOTIFY changed)
    Q_PROPERTY(QStringList mediaFolderTitles READ mediaFolderTitles NOTIFY changed)
    Q_PROPERTY(QString fileExtensions READ fileExtensions NOTIFY changed)
    Q_PROPERTY(bool saveHistory READ saveHistory NOTIFY changed)
    Q_PROPERTY(int historyDepth READ historyDepth NOTIFY changed)
    Q_PROPERTY(bool historyEmpty READ historyEmpty NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(int port READ port NOTIFY changed)
    Q_PROPERTY(bool hideUnpaired READ hideUnpaired NOTIFY changed)
    Q_PROPERTY(bool blockUnpaired READ blockUnpaired NOTIFY changed)
    Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
    // "light", "system" or "dark".
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(QString accentLabel READ accentLabel NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)
    Q_PROPERTY(bool autostart READ autostart NOTIFY changed)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY changed)
    // The accent colour dialog and the diagnostics page, once they exist.
    Q_PROPERTY(bool canOpenAccentColor READ canOpenAccentColor CONSTANT)
    Q_PROPERTY(bool canOpenDiagnostics READ canOpenDiagnostics CONSTANT)
public:
    // `dynamicPrimary` is the system's accent, if it has one. Restarts follow a new name or
    // port; the folder and the login registration go through `host`. Without `subscreens`
    // the accent colour and diagnostics rows wait. `restarts` is shared with the flows that
    // still run when the screen has gone; everything given by reference must outlive the
    // model.
    SettingsPageModel(SettingsNotifier& settings, HistoryNotifier& history, TranslationSettings& texts,
        std::optional<QColor> dynamicPrimary, std::shared_ptr<ServiceRestarts> restarts, const PlatformChannel& host,
        UrlLauncher& urls, std::unique_ptr<SettingsSubscreens> subscreens, Navigator& navigator, Notices& notices,
        QObject* parent = nullptr);
    ~SettingsPageModel() override;

    QStringList mediaFolders() const;
    QStringList mediaFolderTitles() const;
    QString fileExtensions() const;
    bool saveHistory() const;
    int historyDepth() const;
    bool historyEmpty() const;
    QString deviceName() const;
    int port() const;
    bool hideUnpaired() const;
    bool blockUnpaired() const;
    QString languageName() const;
    QString themeMode() const;
    QString accentLabel() const;
    QColor accentColor() const;
    bool autostart() const;
    bool closeToTray() const;
    bool canOpenAccentColor() const { return bool(m_subscreens); }
    bool canOpenDiagnostics() const { return bool(m_subscreens); }

    // The folder dialog lives in the view (it must not block the loop); it hands its choice here.
    Q_INVOKABLE void addFolder(const QString& pathOrUrl);
    Q_INVOKABLE void removeFolder(const QString& path);
    Q_INVOKABLE void openFolder(const QString& path);
    Q_INVOKABLE void editFileExtensions();
    Q_INVOKABLE void setSaveHistory(bool enabled);
    Q_INVOKABLE void editHistoryDepth();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void editDeviceName();
    Q_INVOKABLE void openNetworkSettings();
    Q_INVOKABLE void setHideUnpaired(bool enabled);
    Q_INVOKABLE void setBlockUnpaired(bool enabled);
    Q_INVOKABLE void openDiagnostics();
    Q_INVOKABLE void openLanguage();
    Q_INVOKABLE void selectThemeMode(const QString& mode);
    Q_INVOKABLE void openAccentColor();
    Q_INVOKABLE void toggleAutostart(bool enabled);
    Q_INVOKABLE void setCloseToTray(bool enabled);
    Q_INVOKABLE void showWelcomeAgain();
    Q_INVOKABLE void sendFeedback();
    Q_INVOKABLE void openHomepage();

    // The flows behind the invokables, for tests to await.
    QCoro::Task<void> runEditFileExtensions();
    QCoro::Task<void> runEditHistoryDepth();
    QCoro::Task<void> runClearHistory();
    QCoro::Task<void> runEditDeviceName();
    QCoro::Task<void> runNetworkSettings();
    QCoro::Task<void> runToggleAutostart(bool enabled);
    QCoro::Task<void> runShowWelcomeAgain();
    // Restarts the server with the name or port given (else the stored ones), stores what it
    // answered, then restarts discovery; a failure becomes an error notice.
    QCoro::Task<void> applyNameAndPort(std::optional<QString> name, std::optional<int> port);

Q_SIGNALS:
    void changed();

private:
    // Runs a setter; its failure becomes an error notice.
    void store(QCoro::Task<void> setting);
    // A failed write is shown as an error notice and gives false.
    QCoro::Task<bool> storeAwaited(QCoro::Task<void> setting);
    QCoro::Task<std::optional<QString>> prompt(QString title, QString initialText, QString hint, bool digitsOnly,
        bool multiline);

    SettingsNotifier& m_settings;
    HistoryNotifier& m_history;
    TranslationSettings& m_texts;
    const std::optional<QColor> m_dynamicPrimary;
    std::shared_ptr<ServiceRestarts> m_restarts;
    const PlatformChannel& m_host;
    UrlLauncher& m_urls;
    std::unique_ptr<SettingsSubscreens> m_subscreens;
    Navigator& m_navigator;
    Notices& m_notices;
};

} // namespace couchwave
