#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace couchwave {

class Clock;
class Notices;
class RemotePanelPrompts;
class RemoteTarget;
class TranslationSettings;

// How often the panel reads its target's state.
struct RemotePanelTiming
{
    // Zero turns the periodic poll off.
    std::chrono::milliseconds pollInterval{2000};
    // The reads again after a command.
    QList<int> refreshDelaysMs{300, 700, 1500};
};

// One device's remote control: nine buttons enabled by the target's grants, its playback
// and mute state polled every 2 s and predicted after a press, URLs and media files opened
// on it, and every result told in a notice at the top of the window.
class RemoteControlPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The media tab opens the panel.")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool loadingFiles READ loadingFiles NOTIFY changed)
    // The file browser stands over the panel: the sheet steps aside until it closes.
    Q_PROPERTY(bool browsing READ browsing NOTIFY changed)
    // MediaPlaybackState's index; unknown until a state was read.
    Q_PROPERTY(int playbackState READ playbackState NOTIFY changed)
    // -1 while unknown, else 0 or 1.
    Q_PROPERTY(int muted READ muted NOTIFY changed)
    // One map per button in action order: label, glyph, enabled, busy, and the reason it is
    // refused (empty while allowed).
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
public:
    static constexpr qint64 kHoldMs = 3000;

    // The notices, texts and clock must outlive the model. Creating it starts the first read
    // and the poll.
    RemoteControlPanelModel(std::unique_ptr<RemoteTarget> target, std::unique_ptr<RemotePanelPrompts> prompts,
        Notices& notices, const TranslationSettings& texts, const Clock& clock, RemotePanelTiming timing = {},
        QObject* parent = nullptr);
    ~RemoteControlPanelModel() override;

    QString title() const;
    bool offline() const;
    bool loadingFiles() const;
    bool browsing() const;
    int playbackState() const;
    int muted() const;
    QVariantList buttons() const;

    // Selects this panel's record and device again; tells QML only when they changed.
    void refresh();

    // A press on a button, by its action's index.
    Q_INVOKABLE void press(int action);

    QCoro::Task<void> refreshMediaState(bool initial = false);
    // The six key buttons and full screen, by the action's index.
    QCoro::Task<void> runAction(int action);
    QCoro::Task<void> promptOpenUrl();
    QCoro::Task<void> browseFiles();

Q_SIGNALS:
    void changed();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace couchwave
