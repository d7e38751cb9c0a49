/*
 * Runs loadPersistence against a temporary config home and checks the file it leaves behind. A
 * first start writes version 2 defaults, onboarding state, a name and a fresh TLS identity, and a
 * second start changes nothing. Version 1 stores are migrated to version 2. Wrong-typed values, a
 * partial identity or a fingerprint that does not match its certificate stop start-up with a read
 * error and leave the file byte for byte as it was. The helpers run the loading coroutine to
 * completion, read the file straight from disk and add one shared identity, so the parameterised
 * cases differ only in what they store.
 */
#include "core/persistence.h"

#include "core/device_info.h"
#include "core/tls_identity.h"

#include "i18n/translation_settings.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace couchwave {
namespace {

using test::runTask;

// Builds fresh translation settings for each call and blocks until loadPersistence finishes, so a
// test gets either a completed service or the exception it threw.
PersistenceService load()
{
    TranslationSettings language;
    return runTask(loadPersistence(language));
}

// Reads the bytes on disk rather than going through the service, so the checks see what was really
// written; bytes that are not a JSON object give an empty object.
QJsonObject fileOf(const test::TempConfigHome& home)
{
    return QJsonDocument::fromJson(home.readPreferences()).object();
}

// One identity for the cases that start from a stored one, so they need no key generation.
QJsonObject withIdentity(QJsonObject object)
{
    // The function-local static is built on the first call and reused by every later case, and the
    // three keys set here are the identity fields that loading checks.
    static const StoredSecurityContext identity = generateSecurityContext(QStringLiteral("Couchwave"));
    object.insert(QStringLiteral("key"), identity.privateKey);
    object.insert(QStringLiteral("cert"), identity.certificate);
    object.insert(QStringLiteral("fingerprint"), identity.certificateHash);
    return object;
}

TEST(LoadPersistence, FirstStartWritesVersionColourOnboardingIdentityAndName)
{
    test::TempConfigHome home;
    // With no file present this is the first-start path, and since no port is written,
    // portMigrated stays false.
    const PersistenceService service = load();
    EXPECT_FALSE(service.portMigrated);

    const QJsonObject file = fileOf(home);
    EXPECT_EQ(file.value(QStringLiteral("version")), 2);
    // The value is read with toInteger because it is above the signed 32-bit range, and a plain
    // int comparison would not hold it.
    EXPECT_EQ(file.value(QStringLiteral("primary_color")).toInteger(), 4279592384);
    EXPECT_EQ(file.value(QStringLiteral("welcome_completed")), false);
    EXPECT_EQ(file.value(QStringLiteral("alias")), defaultDeviceName());
    EXPECT_FALSE(file.contains(QStringLiteral("port")));
    // The identity is read back through the store to prove it is consistent: its fingerprint is
    // its own certificate's, and its common name is Couchwave.
    const StoredSecurityContext identity = loadSecurityContext(*service.preferences);
    EXPECT_EQ(identity.certificateHash, certificateFingerprint(identity.certificate));
    EXPECT_EQ(sslCertificate(identity).subjectInfo(QSslCertificate::CommonName), QStringList{"Couchwave"});
    // QJsonObject returns its keys sorted, so this pins the exact set of seven keys a first start
    // writes, with nothing extra.
    EXPECT_EQ(file.keys(),
        QStringList({"alias", "cert", "fingerprint", "key", "primary_color", "version", "welcome_completed"}));
}

TEST(LoadPersistence, SecondStartChangesNothing)
{
    test::TempConfigHome home;
    load();
    // Comparing raw bytes proves the second load rewrites nothing, not even a reformatting of the
    // same values.
    const QByteArray first = home.readPreferences();
    const PersistenceService again = load();
    EXPECT_FALSE(again.portMigrated);
    EXPECT_EQ(home.readPreferences(), first);
}

// One migration case: stored and expected are JSON objects without an identity, and portMigrated
// is the flag the service must report.
struct MigrationCase
{
    const char* name;
    const char* stored;
    bool portMigrated;
    const char* expected;
};

class LoadPersistenceMigration : public testing::TestWithParam<MigrationCase>
{
};

TEST_P(LoadPersistenceMigration, BringsTheStoreToVersion2)
{
    // Both sides get the same identity added, so the comparison covers the migrated fields and
    // also shows the identity was kept unchanged.
    const MigrationCase& c = GetParam();
    test::TempConfigHome home;
    home.writePreferences(
        QJsonDocument(withIdentity(QJsonDocument::fromJson(c.stored).object())).toJson());
    const PersistenceService service = load();
    EXPECT_EQ(service.portMigrated, c.portMigrated);
    EXPECT_EQ(fileOf(home), withIdentity(QJsonDocument::fromJson(c.expected).object()));
}

// Version 1 becomes version 2 with onboarding marked done. Port 49286, or no port, becomes 41286
// and sets portMigrated, while any other port is kept. A version 2 store keeps even 49286, and
// only gains welcome_completed when it lacks it.
INSTANTIATE_TEST_SUITE_P(Cases, LoadPersistenceMigration,
    testing::Values(
        MigrationCase{"Version1WithOldDefaultPort", R"({"version": 1, "port": 49286, "alias": "Den"})", true,
            R"({"version": 2, "port": 41286, "alias": "Den", "welcome_completed": true})"},
        MigrationCase{"Version1WithAnotherPort", R"({"version": 1, "port": 50000, "alias": "Den"})", false,
            R"({"version": 2, "port": 50000, "alias": "Den", "welcome_completed": true})"},
        MigrationCase{"Version1WithoutPort", R"({"version": 1, "alias": "Den"})", true,
            R"({"version": 2, "port": 41286, "alias": "Den", "welcome_completed": true})"},
        MigrationCase{"Version2KeepsOldDefaultPort",
            R"({"version": 2, "port": 49286, "alias": "Den", "welcome_completed": false})", false,
            R"({"version": 2, "port": 49286, "alias": "Den", "welcome_completed": false})"},
        MigrationCase{"Version2WithoutOnboardingSkipsIt", R"({"version": 2, "alias": "Den"})", false,
            R"({"version": 2, "alias": "Den", "welcome_completed": true})"}),
    [](const auto& param) { return std::string(param.param.name); });

// Start-up stopped as for a damaged file: the message names the file and what is wrong in it.
void expectUnreadable(const PreferencesError& e, const test::TempConfigHome& home, const char* names)
{
    // The message must start with the fixed prefix followed by the full file path; the names text
    // may appear anywhere after it.
    EXPECT_EQ(e.kind(), PreferencesError::Kind::Read);
    const QString message = QString::fromUtf8(e.what());
    EXPECT_TRUE(message.startsWith(QStringLiteral("The preferences store cannot be initialised: Cannot read "
                                                  "the preferences file ")
        + home.preferencesPath()))
        << e.what();
    EXPECT_TRUE(message.contains(QLatin1String(names))) << e.what();
}

// stored is either a JSON object merged over a valid version 2 store with an identity, or raw
// bytes written exactly as given.
struct UnusableStore
{
    const char* name;
    const char* stored;
    // What the message names besides the file.
    const char* names;
};

void PrintTo(const UnusableStore& c, std::ostream* out)
{
    *out << c.name;
}

class LoadPersistenceUnusable : public testing::TestWithParam<UnusableStore>
{
};

// An identity or a version of another type is never taken as absent: that would make a new
// identity (every pairing lost) or run the migration again (onboarding and colour reset).
TEST_P(LoadPersistenceUnusable, StopsStartUpAndLeavesTheFileAlone)
{
    const UnusableStore& c = GetParam();
    test::TempConfigHome home;
    QJsonObject stored = withIdentity(QJsonObject{{"version", 2}, {"alias", "Den"}});
    const QJsonObject changes = QJsonDocument::fromJson(c.stored).object();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        stored.insert(it.key(), it.value());
    // Only the first character decides: the Truncated case starts with spaces, so its broken JSON
    // is written verbatim instead of being merged.
    const QByteArray bytes = c.stored[0] == '{' ? QJsonDocument(stored).toJson() : QByteArray(c.stored);
    home.writePreferences(bytes);
    try {
        load();
        FAIL() << "loaded";
    } catch (const PreferencesError& e) {
        expectUnreadable(e, home, c.names);
    }
    // The file must be unchanged and still alone in its folder, so a failed start-up leaves no
    // temporary or backup file beside it, hidden ones included.
    EXPECT_EQ(home.readPreferences(), bytes);
    EXPECT_EQ(QDir(home.preferencesFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Each message names the key and both JSON types in words, such as a real number for 1.5 where an
// integer is required.
INSTANTIATE_TEST_SUITE_P(Cases, LoadPersistenceUnusable,
    testing::Values(UnusableStore{"Truncated", R"(  "version": 2, "alias": )", "not valid JSON"},
        UnusableStore{"KeyANumber", R"({"key": 5})", R"("key" is an integer, not a text)"},
        UnusableStore{"CertABoolean", R"({"cert": true})", R"("cert" is a boolean, not a text)"},
        UnusableStore{"FingerprintAList", R"({"fingerprint": ["ab"]})", R"("fingerprint" is a list of texts, not a text)"},
        UnusableStore{"VersionAText", R"({"version": "2"})", R"("version" is a text, not an integer)"},
        UnusableStore{"VersionAReal", R"({"version": 1.5})", R"("version" is a real number, not an integer)"}),
    [](const auto& param) { return std::string(param.param.name); });

struct PartialIdentity
{
    // removed lists the keys to delete, paired adds a stored device, and names is null for the
    // cases where a new identity must be made.
    const char* name;
    // The identity keys taken out of a whole stored identity.
    QStringList removed;
    bool paired;
    // What the message names besides the file; none when a new identity is made.
    const char* names;
};

void PrintTo(const PartialIdentity& c, std::ostream* out)
{
    *out << c.name;
}

class LoadPersistencePartialIdentity : public testing::TestWithParam<PartialIdentity>
{
};

// A new identity would end every pairing without a word: only a store with none of the
// identity's keys gets one. A store that lost some of them stops start-up, untouched.
TEST_P(LoadPersistencePartialIdentity, IsNeverCompletedWithANewIdentity)
{
    const PartialIdentity& c = GetParam();
    test::TempConfigHome home;
    // Starts from a complete version 2 store, so the removed identity keys are the only difference
    // between cases.
    QJsonObject stored = withIdentity(QJsonObject{{"version", 2}, {"alias", "Den"}, {"welcome_completed", true}});
    if (c.paired)
        stored.insert(QStringLiteral("devices"),
            QJsonArray{QStringLiteral(R"({"id":"a1","fingerprint":"ab12","pairId":"p1","alias":"Attic"})")});
    for (const QString& key : c.removed)
        stored.remove(key);
    const QByteArray bytes = QJsonDocument(stored).toJson();
    home.writePreferences(bytes);
    try {
        const PersistenceService service = load();
        // Reaching this point in a case that expects an error means a partial identity was
        // accepted, and ASSERT ends the case.
        ASSERT_EQ(c.names, nullptr) << "loaded";
        const StoredSecurityContext identity = loadSecurityContext(*service.preferences);
        EXPECT_EQ(identity.certificateHash, certificateFingerprint(identity.certificate));
        // Making a new identity must leave the stored devices exactly as they were.
        EXPECT_EQ(fileOf(home).value(QStringLiteral("devices")), stored.value(QStringLiteral("devices")));
    } catch (const PreferencesError& e) {
        ASSERT_NE(c.names, nullptr) << e.what();
        expectUnreadable(e, home, c.names);
        EXPECT_EQ(home.readPreferences(), bytes);
        EXPECT_EQ(QDir(home.preferencesFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

// Removing all three keys is the only shape that gets a new identity. Losing one or two keys stops
// start-up with paired devices or without them, and the message lists every missing key.
INSTANTIATE_TEST_SUITE_P(Cases, LoadPersistencePartialIdentity,
    testing::Values(
        PartialIdentity{"NoFingerprint", {"fingerprint"}, false,
            R"(its TLS identity is incomplete, "fingerprint" is missing)"},
        PartialIdentity{"NoFingerprintWithPairedDevices", {"fingerprint"}, true,
            R"(its TLS identity is incomplete, "fingerprint" is missing)"},
        PartialIdentity{"NoCertificate", {"cert"}, false, R"(its TLS identity is incomplete, "cert" is missing)"},
        PartialIdentity{"NoCertificateWithPairedDevices", {"cert"}, true,
            R"(its TLS identity is incomplete, "cert" is missing)"},
        PartialIdentity{"NoKey", {"key"}, false, R"(its TLS identity is incomplete, "key" is missing)"},
        PartialIdentity{"NoKeyWithPairedDevices", {"key"}, true, R"(its TLS identity is incomplete, "key" is missing)"},
        PartialIdentity{"OnlyTheKey", {"fingerprint", "cert"}, true,
            R"(its TLS identity is incomplete, "fingerprint" and "cert" are missing)"},
        PartialIdentity{"NoneOfItIsMadeAnew", {"fingerprint", "cert", "key"}, false, nullptr},
        PartialIdentity{"NoneOfItWithPairedDevicesIsMadeAnew", {"fingerprint", "cert", "key"}, true, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

struct StoredFingerprint
{
    // fingerprint derives the stored value from the generated identity, so a case can keep it,
    // corrupt it or swap in another type.
    const char* name;
    // The stored "fingerprint", from the stored identity's own.
    std::function<QJsonValue(const StoredSecurityContext&)> fingerprint;
    // What the message names besides the file; none when start-up goes on.
    const char* names;
};

void PrintTo(const StoredFingerprint& c, std::ostream* out)
{
    *out << c.name;
}

class LoadPersistenceFingerprint : public testing::TestWithParam<StoredFingerprint>
{
};

// The stored fingerprint is believed only when it is the stored certificate's; otherwise
// start-up stops as for a damaged file, and the file stays as it was.
TEST_P(LoadPersistenceFingerprint, IsTheStoredCertificatesOrStopsStartUp)
{
    const StoredFingerprint& c = GetParam();
    static const StoredSecurityContext identity = generateSecurityContext(QStringLiteral("Couchwave"));
    test::TempConfigHome home;
    QJsonObject stored{{"version", 2}, {"alias", "Den"}, {"welcome_completed", true}, {"key", identity.privateKey},
        {"cert", identity.certificate}, {"fingerprint", c.fingerprint(identity)}};
    const QByteArray bytes = QJsonDocument(stored).toJson();
    home.writePreferences(bytes);
    try {
        const PersistenceService service = load();
        EXPECT_EQ(c.names, nullptr) << "loaded";
        // A matching fingerprint must load the very identity that was stored, not a regenerated
        // one.
        EXPECT_EQ(loadSecurityContext(*service.preferences), identity);
    } catch (const PreferencesError& e) {
        ASSERT_NE(c.names, nullptr) << e.what();
        expectUnreadable(e, home, c.names);
    }
    // This is checked in both outcomes: success and failure alike must leave the stored bytes
    // untouched.
    EXPECT_EQ(home.readPreferences(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadPersistenceFingerprint,
    testing::Values(
        StoredFingerprint{"Matching", [](const StoredSecurityContext& id) { return QJsonValue(id.certificateHash); },
            nullptr},
        StoredFingerprint{"Mismatching",
            [](const StoredSecurityContext& id) {
                QString other = id.certificateHash;
                // Swaps the first character between '0' and '1', and any other character becomes
                // '0'; for example "a3…" becomes "03…", so the value keeps its length but differs
                // in one place.
                other[0] = other[0] == u'0' ? u'1' : u'0';
                return QJsonValue(other);
            },
            R"(the stored "fingerprint" ()"},
        StoredFingerprint{"UpperCase",
            [](const StoredSecurityContext& id) { return QJsonValue(id.certificateHash.toUpper()); },
            R"(is not the fingerprint of the stored "cert")"},
        StoredFingerprint{"Empty", [](const StoredSecurityContext&) { return QJsonValue(QString()); },
            R"(the stored "fingerprint" (empty) is not the fingerprint of the stored "cert")"},
        StoredFingerprint{"WrongType", [](const StoredSecurityContext&) { return QJsonValue(40); },
            R"("fingerprint" is an integer, not a text)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DeviceInfo, ThisDeviceIsALinuxMachine)
{
    // Expects the raw device info to be the linux type named Linux, and the default device name to
    // be non-empty.
    EXPECT_EQ(readDeviceRawInfo(), (DeviceInfo{DeviceType::linux, QStringLiteral("Linux")}));
    EXPECT_FALSE(defaultDeviceName().isEmpty());
}

} // namespace
} // namespace couchwave
