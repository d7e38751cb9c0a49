#pragma once

#include "core/state_container.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace couchwave {

// One answer of the host to a channel call: a value (possibly absent), an error with a
// code and a message, or "not implemented".
class ChannelResult
{
public:
    enum class Kind { Value, Error, NotImplemented };

    // An absent value.
    ChannelResult() = default;

    static ChannelResult value(QVariant value = {}) { return {Kind::Value, std::move(value), {}, {}}; }
    static ChannelResult error(QString code, QString message)
    {
        return {Kind::Error, {}, std::move(code), std::move(message)};
    }
    static ChannelResult notImplemented() { return {Kind::NotImplemented, {}, {}, {}}; }

    Kind kind() const { return m_kind; }
    bool isValue() const { return m_kind == Kind::Value; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    // The answered value; an invalid QVariant for an absent value or a non-value answer.
    const QVariant& result() const { return m_value; }
    // True only for a value answer holding the boolean true.
    bool isTrue() const { return isValue() && m_value.typeId() == QMetaType::Bool && m_value.toBool(); }
    const QString& errorCode() const { return m_code; }
    const QString& errorMessage() const { return m_message; }

    bool operator==(const ChannelResult&) const = default;

private:
    ChannelResult(Kind kind, QVariant value, QString code, QString message)
        : m_kind(kind), m_value(std::move(value)), m_code(std::move(code)), m_message(std::move(message))
    {
    }

    Kind m_kind = Kind::Value;
    QVariant m_value;
    QString m_code;
    QString m_message;
};

// The host side of the channel. A call is a coroutine, so it is answered exactly once by
// construction; it may wait (D-Bus, processes) but must never block the event loop.
class PlatformChannelHandler
{
public:
    virtual ~PlatformChannelHandler() = default;
    virtual QCoro::Task<ChannelResult> handle(QString method, QVariantMap args) = 0;
};

// The App's only way to the host program: a method name and a map of plain values
// (text, boolean, number), answered once on the event loop.
class PlatformChannel
{
public:
    static constexpr auto kName = "couchwave.velkor.com/macos";

    explicit PlatformChannel(PlatformChannelHandler* handler = nullptr) : m_handler(handler) {}

    // Not owned: the handler outlives every call made through this channel.
    void setHandler(PlatformChannelHandler* handler) { m_handler = handler; }
    PlatformChannelHandler* handler() const { return m_handler; }

    // With no handler registered every method is "not implemented". A handler that throws
    // is answered as an error, so a caller always gets exactly one answer.
    QCoro::Task<ChannelResult> invoke(QString method, QVariantMap args = {}) const;

private:
    PlatformChannelHandler* m_handler;
};

// The channel the host registers its handler on before the App's services start: start-up
// lends the host's; without that, one with no handler, where every method is "not
// implemented".
std::unique_ptr<PlatformChannel> createPlatformChannel(StateContainer& container);
inline constexpr Provider<PlatformChannel> platformChannelProvider{"platformChannelProvider", &createPlatformChannel};

} // namespace couchwave
