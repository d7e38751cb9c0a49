#pragma once

#include "ui/devices/permission_editor_model.h"
#include "ui/shell/navigator.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace couchwave {

class Notices;
class TranslationSettings;
struct FavoriteDevice;
class PairingAnswer;
struct PairingRequest;

// The page on which the asked device's user approves or declines a pairing request. It
// answers its own request only: approving claims the answer, stores the requester and then
// approves; declining, and leaving the page any other way, answers false. The first answer
// wins, and a request over by the time of the claim (its requester hung up) is not stored.
// "Advanced" edits the grants the requester will get before the user answers.
class PairingRequestModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The pair route makes the pairing page's model.")
    Q_PROPERTY(QString name READ name NOTIFY deviceChanged)
    Q_PROPERTY(QString address READ address NOTIFY deviceChanged)
    Q_PROPERTY(int deviceType READ deviceType NOTIFY deviceChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    // Stores the record the user approved; completes when it is stored.
    using Save = std::function<QCoro::Task<void>(FavoriteDevice)>;
    // The request's answer; none answers nothing.
    using Answer = std::shared_ptr<PairingAnswer>;

    // The permission editor opens on `navigator` and describes `system`.
    PairingRequestModel(const FavoriteDevice& candidate, Save save, Answer answer, Notices& notices,
        const TranslationSettings& texts, Navigator& navigator, PermissionEditorSystem system,
        QObject* parent = nullptr);
    ~PairingRequestModel() override;

    QString name() const;
    QString address() const;
    int deviceType() const;
    bool busy() const { return m_busy; }
    const FavoriteDevice& device() const { return *m_device; }

    Q_INVOKABLE void approve();
    Q_INVOKABLE void decline();
    Q_INVOKABLE void editPermissions();
    // The page is going, whichever way; an editor still open over it goes too.
    void leave();

    QCoro::Task<void> runApprove();
    QCoro::Task<void> runEditPermissions();

Q_SIGNALS:
    void busyChanged();
    void deviceChanged();
    // The page should close (it has answered).
    void closeRequested();

private:
    std::unique_ptr<FavoriteDevice> m_device;
    Save m_save;
    Answer m_answer;
    Notices& m_notices;
    const TranslationSettings& m_texts;
    Navigator& m_navigator;
    PermissionEditorSystem m_system;
    RouteHandle m_editor;
    bool m_busy = false;
};

} // namespace couchwave
