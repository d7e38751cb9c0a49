#pragma once

#include "core/platform_channel.h"

#include <QHash>
#include <QList>

#include <functional>
#include <utility>

namespace couchwave::test {

// A host stand-in: answers each method from a table (or a responder), "not implemented"
// for the rest, and records every call in order.
class FakePlatformChannelHandler final : public PlatformChannelHandler
{
public:
    struct Call
    {
        QString method;
        QVariantMap args;
    };
    using Responder = std::function<QCoro::Task<ChannelResult>(QString method, QVariantMap args)>;

    void answer(const QString& method, ChannelResult result) { m_answers.insert(method, std::move(result)); }
    // Takes precedence over the table; use it for answers that wait or depend on arguments.
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    const QList<Call>& calls() const { return m_calls; }
    int callCount(const QString& method) const
    {
        int count = 0;
        for (const Call& call : m_calls)
            count += call.method == method ? 1 : 0;
        return count;
    }

    QCoro::Task<ChannelResult> handle(QString method, QVariantMap args) override
    {
        m_calls.append({method, args});
        if (m_responder) {
            auto responding = m_responder(std::move(method), std::move(args));
            co_return co_await responding;
        }
        co_return m_answers.value(method, ChannelResult::notImplemented());
    }

private:
    QHash<QString, ChannelResult> m_answers;
    Responder m_responder;
    QList<Call> m_calls;
};

} // namespace couchwave::test
