#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace couchwave {

struct DeviceInfo;
struct FavoriteDevice;

// The system whose grants the editor shows: only a desktop one carries out the commands.
struct PermissionEditorSystem
{
    bool desktop = true;
    QString systemName;
};
PermissionEditorSystem permissionEditorSystem(const DeviceInfo& info);

// The permission editor: what one paired device may make this device do, a name of the
// user's own for it, and whether the media tab hides it. It edits a copy of the record and
// hands the edited record to its opener on "OK"; it stores nothing itself.
class PermissionEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The opener makes the permission editor's model.")
    Q_PROPERTY(bool allowPlayback MEMBER m_allowPlayback NOTIFY changed)
    Q_PROPERTY(bool allowVolume MEMBER m_allowVolume NOTIFY changed)
    Q_PROPERTY(bool allowOpenUrl MEMBER m_allowOpenUrl NOTIFY changed)
    Q_PROPERTY(bool allowOpenFile MEMBER m_allowOpenFile NOTIFY changed)
    Q_PROPERTY(bool allowFullScreen MEMBER m_allowFullScreen NOTIFY changed)
    Q_PROPERTY(bool hideDevice MEMBER m_hideDevice NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool hasEditedAlias READ hasEditedAlias NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    // Only a desktop system carries out the commands the grants are about.
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    Q_PROPERTY(QString systemName READ systemName CONSTANT)
public:
    using Confirmed = std::function<void(const FavoriteDevice&)>;

    // `confirmed` receives the edited record when the user presses "OK".
    PermissionEditorModel(const FavoriteDevice& record, bool desktop, QString systemName, Confirmed confirmed,
        QObject* parent = nullptr);
    ~PermissionEditorModel() override;

    QString name() const { return m_name; }
    bool hasEditedAlias() const { return m_hasEditedAlias; }
    bool editing() const { return m_editing; }
    bool desktop() const { return m_desktop; }
    QString systemName() const { return m_systemName; }

    // "Edit name": the field opens with the name.
    Q_INVOKABLE void startEditing();
    // "Done" or Enter with the field's text; gives the text the field now shows.
    Q_INVOKABLE QString commitName(const QString& typed);
    // "OK", with the field's text; the opener gets the edited record.
    Q_INVOKABLE void confirm(const QString& typed);

    FavoriteDevice edited() const;

Q_SIGNALS:
    void changed();

private:
    void takeName(const QString& typed);

    std::unique_ptr<FavoriteDevice> m_record;
    bool m_desktop;
    QString m_systemName;
    Confirmed m_confirmed;
    bool m_allowPlayback = true;
    bool m_allowVolume = true;
    bool m_allowOpenUrl = true;
    bool m_allowOpenFile = true;
    bool m_allowFullScreen = true;
    bool m_hideDevice = false;
    QString m_name;
    bool m_hasEditedAlias = false;
    bool m_editing = false;
};

} // namespace couchwave
