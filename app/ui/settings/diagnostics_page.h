#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

namespace couchwave {

class Navigator;
class NetworkLogNotifier;
class NotifierBase;
class Notices;
class TranslationSettings;
struct InfoRow;
struct SettingsState;

// What the diagnostics page reads and acts through; everything must outlive the page.
struct DiagnosticsParts
{
    Navigator* navigator = nullptr;
    Notices* notices = nullptr;
    const TranslationSettings* texts = nullptr;
    NetworkLogNotifier* log = nullptr;
    std::function<SettingsState()> settings;
    std::function<QStringList()> localIps;
    // The running executable's path and the arguments it was started with.
    QString executable;
    std::function<QStringList()> arguments;
    // The operating system's name, its version text and the platform's locale name.
    QString osName;
    QString osVersion;
    QString localeName;
    // The platform's device information, as named values.
    std::function<QVariantMap()> deviceInfo;
    // One map per display (id, name, size, visible position and size, scale factor).
    std::function<QList<QVariantMap>()> displays;
    // The window's own size and pixel ratio, shown when no display is listed.
    std::function<QString()> windowText;
    std::function<void(const QString&)> copyToClipboard;
    // Removes every key of the store; the store refuses writes from then on.
    std::function<QCoro::Task<void>()> resetStore;
    // What the page shows again when it changes (settings, network state, log).
    QList<NotifierBase*> watched;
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
    explicit DiagnosticsModel(DiagnosticsParts parts, QObject* parent = nullptr);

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

    DiagnosticsParts m_parts;
    bool m_resetDone = false;
    bool m_resetting = false;
};

// Pushes the page; completes when it closes.
QCoro::Task<void> openDiagnosticsPage(Navigator& navigator, DiagnosticsParts parts);

} // namespace couchwave
