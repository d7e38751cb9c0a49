#pragma once

#include "core/clock.h"
#include "core/enums.h"
#include "core/media_records.h"
#include "core/platform_channel.h"
#include "core/state_container.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace couchwave {

// A media operation the host tried and could not carry out. The code comes from the host
// ("accessibilityNotPermitted", "badArguments") or is "nativeMediaFailed".
class NativeMediaException : public std::runtime_error
{
public:
    static inline const QString kFailedCode = QStringLiteral("nativeMediaFailed");

    NativeMediaException(QString code, QString message)
        : std::runtime_error(message.toStdString()), m_code(std::move(code)), m_message(std::move(message))
    {
    }

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// The operation does not exist here: the host does not implement the method, or the
// action has no native form. Routes answer it with 501.
class UnsupportedOperationException : public std::runtime_error
{
public:
    explicit UnsupportedOperationException(QString message)
        : std::runtime_error(message.toStdString()), m_message(std::move(message))
    {
    }

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// What an action is expected to leave behind, when that can be told in advance.
struct ActionOutcome
{
    std::optional<MediaHistoryPlaybackState> playbackState;
    std::optional<bool> systemMuted;

    bool isEmpty() const { return !playbackState && !systemMuted; }
    bool operator==(const ActionOutcome&) const = default;
};

// Media actions and the media state of this machine, one host call each. Keeps no state
// and no order of its own: the host answers in the order it handles calls.
class NativeMediaBridge
{
public:
    NativeMediaBridge(const PlatformChannel& channel, const Clock& clock) : m_channel(channel), m_clock(clock) {}

    // The host method that carries out `action`; none for open-url and open-file.
    static std::optional<QString> nativeMethod(MediaAction action);

    // Throws NativeMediaException for a host error, UnsupportedOperationException when the
    // host does not implement it, DecodeError for an answer that is not a map.
    QCoro::Task<MediaState> getMediaState() const;
    // Throws UnsupportedOperationException at once for open-url and open-file.
    QCoro::Task<void> perform(MediaAction action) const;
    // Completes only when the host answers true.
    QCoro::Task<void> invoke(QString method) const;

    // Never fails: an unreadable state predicts nothing.
    QCoro::Task<ActionOutcome> predictOutcome(MediaAction action) const;

    // openFileNatively on this bridge's channel, within `limit` or else the bridge's own
    // limit (5 s unless set).
    QCoro::Task<bool> openFile(QString path, std::optional<std::chrono::milliseconds> limit = std::nullopt) const;
    // A host whose opener takes longer to decide (a slow desktop under test) is waited for longer.
    void setOpenFileLimit(std::chrono::milliseconds limit) { m_openFileLimit = limit; }

    const PlatformChannel& channel() const { return m_channel; }

private:
    const PlatformChannel& m_channel;
    // Stamps a state that the host sent without a time.
    const Clock& m_clock;
    std::chrono::milliseconds m_openFileLimit = std::chrono::seconds(5);
};

// Asks the host to open the file at `path`. True only for an answer true within `limit`;
// a host error or silence gives false. Throws UnsupportedOperationException when the host
// does not implement opening files.
QCoro::Task<bool> openFileNatively(QString path, const PlatformChannel& channel,
    std::chrono::milliseconds limit = std::chrono::seconds(5));

// The bridge over the channel the host registers its handler on.
std::unique_ptr<NativeMediaBridge> createNativeMediaBridge(StateContainer& container);
inline constexpr Provider<NativeMediaBridge> nativeMediaBridgeProvider{"nativeMediaBridgeProvider",
    &createNativeMediaBridge};

} // namespace couchwave
