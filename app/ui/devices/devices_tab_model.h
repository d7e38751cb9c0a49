#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcDevicesTab)

class Navigator;
class Notices;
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
    struct Parts
    {
        // What the tab shows, read again on every refresh.
        std::function<QList<FavoriteDevice>()> paired;
        // The running server's alias, or "-".
        std::function<QString()> thisName;
        // The settings as they are now.
        std::function<QString()> deviceName;
        std::function<int()> port;
        // Stores the name, restarts the server with it on `port` and looks for devices again.
        std::function<QCoro::Task<void>(QString name, int port)> rename;
        // The paired list's actions; each throws when it could not be stored.
        std::function<QCoro::Task<void>(int from, int to)> move;
        std::function<QCoro::Task<void>(QString fingerprint)> remove;
        std::function<QCoro::Task<void>(FavoriteDevice record)> save;
        // Tells the peer the grants this device now gives it.
        std::function<QCoro::Task<void>(FavoriteDevice record)> announceGrants;
        // Whether this device carries out commands, and its system's name.
        bool desktop = true;
        QString systemName;
    };

    // Everything given must outlive the model.
    DevicesTabModel(Parts parts, Navigator& navigator, Notices& notices, const TranslationSettings& texts,
        QObject* parent = nullptr);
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

    Parts m_parts;
    Navigator& m_navigator;
    Notices& m_notices;
    const TranslationSettings& m_texts;
    std::unique_ptr<QList<FavoriteDevice>> m_devices;
    QVariantList m_rows;
    QString m_thisName;
};

} // namespace couchwave
