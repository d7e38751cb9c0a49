// The preferences file as a user or another program may have left it, read the way
// start-up reads it: the store, the settings, the TLS identity, the paired devices and
// the history.
#include "core/clock.h"
#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/preferences_store.h"
#include "core/settings_state.h"
#include "core/tls_identity.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace couchwave;
using couchwave::fuzz::check;

namespace {

// In memory where the system has it: the store is read from a real file for every input.
QString fileFolder()
{
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/couchwave-fuzz-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/couchwave-fuzz-XXXXXX"));
    check(folder.isValid(), "a temporary folder for the file");
    return folder.path();
}

// Every value reads as its own type, and as no other (a whole number also as a real).
void readEveryValue(const PreferencesStore& store)
{
    for (const QString& key : store.keys()) {
        const std::optional<PreferenceType> type = store.typeOf(key);
        check(type.has_value(), "a listed key has a type");
        const auto reads = [&](auto read) {
            try {
                read();
                return true;
            } catch (const PreferencesError& e) {
                check(e.kind() == PreferencesError::Kind::Type, "a typed read fails only for the type");
                return false;
            }
        };
        check(reads([&] { store.getBool(key); }) == (type == PreferenceType::Bool), "getBool reads bools only");
        check(reads([&] { store.getInt(key); }) == (type == PreferenceType::Int), "getInt reads integers only");
        check(reads([&] { store.getDouble(key); })
                == (type == PreferenceType::Double || type == PreferenceType::Int),
            "getDouble reads numbers only");
        check(reads([&] { store.getString(key); }) == (type == PreferenceType::String), "getString reads texts only");
        check(reads([&] { store.getStringList(key); }) == (type == PreferenceType::StringList),
            "getStringList reads lists of texts only");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::silenceQtMessages();
    fuzz::ensureApplication();
    const QString path = fileFolder() + QStringLiteral("/preferences.json");
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the file can be written");
        check(file.write(fuzz::bytesOf(data, size)) == qint64(size), "the whole input is written");
    }
    std::unique_ptr<PreferencesStore> store;
    try {
        store = PreferencesStore::open(path);
    } catch (const PreferencesError& e) {
        check(e.kind() == PreferencesError::Kind::Read, "a file that cannot be opened is a read error");
        check(QString::fromUtf8(e.what()).contains(path), "a read error names the file");
        return 0;
    }
    readEveryValue(*store);
    const SettingsState settings = readSettings(*store);
    check(isValidPort(settings.port), "the server port read is a port");
    try {
        const StoredSecurityContext identity = loadSecurityContext(*store);
        sslCertificate(identity);
        sslPrivateKey(identity);
    } catch (const TlsIdentityError&) {
    } catch (const PreferencesError&) {
    }
    FavoriteDevicesNotifier favorites(*store);
    const SystemClock clock;
    HistoryNotifier history(*store, [settings] { return HistorySettings{settings.historyDepth, settings.saveHistory}; },
        clock);
    return 0;
}
