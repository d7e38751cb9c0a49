#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace couchwave::fuzz {

// A broken promise of the code under test: reported and stopped like a crash, so
// libFuzzer keeps the input.
inline void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "Fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The code under test logs what it rejects; at thousands of inputs a second that is noise.
inline void silenceQtMessages()
{
    static const bool once = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    Q_UNUSED(once);
}

// The application object, as the app has one: the store's writer thread runs an event loop.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "couchwave-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace couchwave::fuzz
