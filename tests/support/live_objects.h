#pragma once

#include <QObject>

#include <unordered_set>

// QtCore's object hooks, as debuggers and inspectors use them (QtCore's private qhooks_p.h).
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace couchwave::test {

// Every QObject of this process made while it lives, so that a test can count the live
// objects of a class (engines, windows) however they are owned. One at a time.
class LiveObjects
{
public:
    LiveObjects()
    {
        s_live = &m_objects;
        m_previousAdd = qtHookData[kAddObject];
        m_previousRemove = qtHookData[kRemoveObject];
        s_previousAdd = reinterpret_cast<Callback>(m_previousAdd);
        s_previousRemove = reinterpret_cast<Callback>(m_previousRemove);
        qtHookData[kAddObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[kRemoveObject] = reinterpret_cast<quintptr>(&removed);
    }
    ~LiveObjects()
    {
        qtHookData[kAddObject] = m_previousAdd;
        qtHookData[kRemoveObject] = m_previousRemove;
        s_live = nullptr;
    }
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    // Objects of class T (or derived) alive now; call it from the loop, not while objects
    // are being made.
    template<typename T>
    int count() const
    {
        int n = 0;
        for (QObject* object : m_objects)
            n += qobject_cast<T*>(object) ? 1 : 0;
        return n;
    }

private:
    using Callback = void (*)(QObject*);
    // QHooks::AddQObject and QHooks::RemoveQObject.
    static constexpr int kAddObject = 3;
    static constexpr int kRemoveObject = 4;

    static void added(QObject* object)
    {
        if (s_live)
            s_live->insert(object);
        if (s_previousAdd)
            s_previousAdd(object);
    }
    static void removed(QObject* object)
    {
        if (s_live)
            s_live->erase(object);
        if (s_previousRemove)
            s_previousRemove(object);
    }

    static inline std::unordered_set<QObject*>* s_live = nullptr;
    static inline Callback s_previousAdd = nullptr;
    static inline Callback s_previousRemove = nullptr;
    std::unordered_set<QObject*> m_objects;
    quintptr m_previousAdd = 0;
    quintptr m_previousRemove = 0;
};

} // namespace couchwave::test
