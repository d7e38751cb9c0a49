#pragma once

#include "ui/devices/permission_editor_model.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcDevicesTab)

class DevicesTabNetwork;
class Navigator;
class Notices;
class PairedDeviceList;
class SettingsNotifier;
class ThisDeviceNotifier;
class TranslationSettings;
struct FavoriteDevice;

// The devices tab: under which name other devices see this one (and renaming it), and the
// paired devices in the user's order, which is also the media tab's. A row opens the
// permission editor; its delete button asks first; its handle drags it into a new place.
class DevicesTabModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wiring makes the devices tab's model.")
    Q_PROPERTY(QString thisName READ thisName NOTIFY changed)
    // One map per paired device, in stored order: id, name, deviceType.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    // The tab shows `paired` and this device's name, and changes them through `paired` and
    // `network`; `system` is what the permission editor shows. Everything given by
    // reference must outlive the model.
    DevicesTabModel(std::unique_ptr<PairedDeviceList> paired, std::unique_ptr<DevicesTabNetwork> network,
        const ThisDeviceNotifier& thisDevice, const SettingsNotifier& settings, PermissionEditorSystem system,
        Navigator& navigator, Notices& notices, const TranslationSettings& texts, QObject* parent = nullptr);
    ~DevicesTabModel() override;

    QString thisName() const { return m_thisName; }
    QVariantList rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    // Reads the paired list and this device's name again (the wiring calls it on changes).
    void refresh();

    Q_INVOKABLE void renameThisDevice();
    // A drag ended: the row at `from` now shows at `to`.
    Q_INVOKABLE void reorder(int from, int to);
    Q_INVOKABLE void confirmRemove(int row);
    Q_INVOKABLE void editPermissions(int row);

    QCoro::Task<void> runRename();
    QCoro::Task<void> runReorder(int from, int to);
    QCoro::Task<void> runRemove(int row);
    QCoro::Task<void> runEditPermissions(int row);

Q_SIGNALS:
    void changed();

private:
    const FavoriteDevice* recordAt(int row) const;
    // Runs a step that stores something; a failure is logged and shown, and gives false.
    QCoro::Task<bool> attempt(const char* what, QCoro::Task<void> action);

    std::unique_ptr<PairedDeviceList> m_paired;
    std::unique_ptr<DevicesTabNetwork> m_network;
    const ThisDeviceNotifier& m_thisDevice;
    const SettingsNotifier& m_settings;
    const PermissionEditorSystem m_system;
    Navigator& m_navigator;
    Notices& m_notices;
    const TranslationSettings& m_texts;
    std::unique_ptr<QList<FavoriteDevice>> m_devices;
    QVariantList m_rows;
    QString m_thisName;
};

} // namespace couchwave
