#pragma once

#include "core/one_shot.h"
#include "ui/shell/navigator.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace couchwave {

class Notices;
class SettingsNotifier;
class Translations;

// The network dialog: the port, the multicast group, mDNS and the network scan with its
// range, filled from the settings when it opens. The switches change only the dialog's
// flags; "OK" stores everything in one write and closes with the stored port. A save goes
// on when the dialog is closed meanwhile, so what it stored is still applied.
class NetworkSettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings screen makes the network dialog's model.")
    Q_PROPERTY(QString portText READ portText CONSTANT)
    Q_PROPERTY(QString groupText READ groupText CONSTANT)
    Q_PROPERTY(QString rangeText READ rangeText CONSTANT)
    Q_PROPERTY(bool multicastScan MEMBER m_multicastScan NOTIFY flagsChanged)
    Q_PROPERTY(bool mdnsScan MEMBER m_mdnsScan NOTIFY flagsChanged)
    Q_PROPERTY(bool fullNetScan MEMBER m_fullNetScan NOTIFY flagsChanged)
public:
    // `settings` and `notices` must outlive the model.
    NetworkSettingsModel(SettingsNotifier& settings, Notices& notices, const Translations& texts,
        QObject* parent = nullptr);
    ~NetworkSettingsModel() override;

    QString portText() const { return m_portText; }
    QString groupText() const { return m_groupText; }
    QString rangeText() const { return m_rangeText; }

    // The route that shows the dialog: saving stops once it is gone, and closes it at the end.
    void setHandle(RouteHandle handle) { m_handle = std::move(handle); }

    Q_INVOKABLE void save(const QString& portText, const QString& groupText, const QString& rangeText);
    QCoro::Task<void> runSave(QString portText, QString groupText, QString rangeText);

    // The port once a save has stored its values, also after the dialog went; none when
    // the dialog goes with nothing stored.
    QCoro::Task<std::optional<int>> storedPort() { return m_progress->stored.wait(); }

Q_SIGNALS:
    void flagsChanged();

private:
    SettingsNotifier& m_settings;
    Notices& m_notices;
    QString m_invalidRangeText;
    QString m_portText;
    QString m_groupText;
    QString m_rangeText;
    bool m_multicastScan = true;
    bool m_mdnsScan = true;
    bool m_fullNetScan = true;
    RouteHandle m_handle;
    // Shared with the saves, which may outlive the model.
    struct SaveProgress
    {
        OneShot<int> stored;
        int saving = 0;
        bool modelGone = false;
    };
    std::shared_ptr<SaveProgress> m_progress = std::make_shared<SaveProgress>();
};

} // namespace couchwave
