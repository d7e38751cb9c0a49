#pragma once

#include <QObject>

#include <utility>

namespace couchwave {

// The non-template half of a notifier, so QML and Qt connections can see its signal.
class NotifierBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Emitted after a state that differs from the previous one was stored.
    void stateChanged();
};

// Holds one immutable state value and replaces it whole. Every new value is stored;
// listeners hear only of one that is not equal to the old one.
template<typename State>
class Notifier : public NotifierBase
{
public:
    explicit Notifier(State initial, QObject* parent = nullptr)
        : NotifierBase(parent)
        , m_state(std::move(initial))
    {
    }

    const State& state() const { return m_state; }

protected:
    void setState(State next)
    {
        const bool changed = !(next == m_state);
        m_state = std::move(next);
        if (changed)
            Q_EMIT stateChanged();
    }

private:
    State m_state;
};

} // namespace couchwave
