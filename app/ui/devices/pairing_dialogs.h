#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace couchwave {

class TranslationSettings;
struct Device;

// The nearby-device picker: the unpaired devices discovery found, of any type, in the
// nearby list's order. Choosing one, or "Look up IP address", is handed to the opener.
class NearbyDevicePickerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page makes the picker's model.")
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, DeviceTypeRole };

    struct Actions
    {
        // The unpaired nearby devices now, and whether a scan runs.
        std::function<QList<Device>()> devices;
        std::function<bool()> scanning;
        std::function<void()> scanNow;
        std::function<void(const Device&)> pairWith;
        std::function<void()> openAddByAddress;
    };

    explicit NearbyDevicePickerModel(Actions actions, QObject* parent = nullptr);
    ~NearbyDevicePickerModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool scanning() const { return m_scanning; }

    // Reads the nearby and paired lists again (the opener calls it on their changes).
    void refresh();

    Q_INVOKABLE void scanNow();
    Q_INVOKABLE void pairWith(int row);
    Q_INVOKABLE void openAddByAddress();

Q_SIGNALS:
    void scanningChanged();
    void countChanged();

private:
    Actions m_actions;
    QList<Device> m_devices;
    bool m_scanning = false;
};

// The dialog that finds a device by its address: it probes the typed "IP[:port]" and hands
// the device that answered to the opener; nothing answering shows "Failed to connect".
class AddDeviceByAddressModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The picker makes the add-by-address model.")
    Q_PROPERTY(int defaultPort READ defaultPort CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
public:
    using Probe = std::function<QCoro::Task<std::optional<Device>>(QString host, int port)>;
    using Found = std::function<void(const Device&)>;

    AddDeviceByAddressModel(int defaultPort, Probe probe, Found found, QObject* parent = nullptr);

    int defaultPort() const { return m_defaultPort; }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }

    // "Submit" and Enter: the text as typed.
    Q_INVOKABLE void submit(const QString& text);
    QCoro::Task<void> runSubmit(QString text);

Q_SIGNALS:
    void changed();

private:
    int m_defaultPort;
    Probe m_probe;
    Found m_found;
    bool m_busy = false;
    bool m_failed = false;
};

} // namespace couchwave
