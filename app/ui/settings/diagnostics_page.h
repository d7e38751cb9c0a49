#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace couchwave {

class Clipboard;
class DisplayReport;
class Navigator;
class NetworkLogNotifier;
class NetworkStateNotifier;
class Notices;
class PreferencesStore;
class SettingsNotifier;
class TranslationSettings;
struct InfoRow;

// What the page tells of the process and the machine, fixed while the app runs.
struct SystemFacts
{
    // The running executable's path and the arguments it was started with.
    QString executable;
    QStringList arguments;
    // The operating system's name, its version text and the platform's locale name.
    QString osName;
    QString osVersion;
    QString localeName;
    // The platform's device information, as named values.
    QVariantMap deviceInfo;
};

// The page "Network Log & Info": the in-app network log with copy and clear, and what
// support needs to know about this device, with copy and the reset of all stored data.
class DiagnosticsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("openDiagnosticsPage makes the page's model.")
    // Each entry {time, text}: the time already bracketed, "[14:05:09] ".
    Q_PROPERTY(QVariantList logRows READ logRows NOTIFY changed)
    Q_PROPERTY(bool logEmpty READ logEmpty NOTIFY changed)
    // Each entry {label, value}.
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY changed)
    Q_PROPERTY(bool resetDone READ resetDone NOTIFY changed)
    Q_PROPERTY(QString restartHint READ restartHint NOTIFY changed)
public:
    // The page shows the log, the settings and the network state, and shows them again as
    // they change; "Reset" empties `store`. Everything given by reference must outlive the
    // model.
    DiagnosticsModel(Navigator& navigator, Notices& notices, const TranslationSettings& texts,
        NetworkLogNotifier& log, SettingsNotifier& settings, NetworkStateNotifier& network, PreferencesStore& store,
        SystemFacts facts, std::unique_ptr<DisplayReport> displays, std::unique_ptr<Clipboard> clipboard,
        QObject* parent = nullptr);
    ~DiagnosticsModel() override;

    QVariantList logRows() const;
    bool logEmpty() const;
    QList<InfoRow> info() const;
    QVariantList infoRows() const;
    bool resetDone() const { return m_resetDone; }
    QString restartHint() const;

    Q_INVOKABLE void copyLog();
    Q_INVOKABLE void clearLog();
    Q_INVOKABLE void copyInfo();
    // Asks first; a confirmed reset empties the store and the page asks for a restart.
    Q_INVOKABLE void reset();

    QCoro::Task<void> runReset();

Q_SIGNALS:
    void changed();

private:
    void copied(const QString& text);

    Navigator& m_navigator;
    Notices& m_notices;
    const TranslationSettings& m_texts;
    NetworkLogNotifier& m_log;
    SettingsNotifier& m_settings;
    NetworkStateNotifier& m_network;
    PreferencesStore& m_store;
    const SystemFacts m_facts;
    std::unique_ptr<DisplayReport> m_displays;
    std::unique_ptr<Clipboard> m_clipboard;
    bool m_resetDone = false;
    bool m_resetting = false;
};

// Pushes the page; completes when it closes.
QCoro::Task<void> openDiagnosticsPage(Navigator& navigator, std::unique_ptr<DiagnosticsModel> model);

} // namespace couchwave
