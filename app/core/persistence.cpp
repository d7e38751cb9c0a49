#include "core/persistence.h"

#include "core/device_info.h"
#include "core/interface_language.h"
#include "core/logging.h"
#include "core/settings_state.h"
#include "core/tls_identity.h"

namespace couchwave {

namespace {

// Each store write is bound to a variable before it is awaited: GCC 12 mishandles
// temporaries with destructors inside a co_await expression.

// A value of another type than the one expected counts as absent here: each such key is
// then written anew with the right type.
std::optional<qint64> intOrNone(const PreferencesStore& store, QLatin1StringView key)
{
    return store.typeOf(key) == PreferenceType::Int ? store.getInt(key) : std::nullopt;
}

bool hasText(const PreferencesStore& store, const char* key)
{
    return store.typeOf(QLatin1StringView(key)) == PreferenceType::String;
}

// The schema version and the identity are never taken as absent: a new identity would
// break every pairing, a re-run migration would undo the user's choices. So a value of
// another type stops start-up like a damaged file.
void requireIdentityAndVersionTypes(const PreferencesStore& store)
{
    store.requireType(kVersionKey, PreferenceType::Int);
    for (const char* key : {kPrivateKeyPreference, kCertificatePreference, kFingerprintPreference})
        store.requireType(QLatin1StringView(key), PreferenceType::String);
}

// A fingerprint that is not the stored certificate's would have this device claim another
// identity than the one it presents: peers would pin one and be shown the other. Which of
// the two is right cannot be told, so start-up stops as for a damaged file.
void requireMatchingFingerprint(const PreferencesStore& store)
{
    const std::optional<QString> certificate = store.getString(QLatin1StringView(kCertificatePreference));
    const std::optional<QString> fingerprint = store.getString(QLatin1StringView(kFingerprintPreference));
    if (!certificate || !fingerprint)
        return;
    const QString computed = certificateFingerprint(*certificate);
    if (*fingerprint == computed)
        return;
    throw PreferencesError(PreferencesError::Kind::Read,
        QStringLiteral("Cannot read the preferences file %1: the stored \"%2\" (%3) is not the fingerprint of the "
                       "stored \"%4\" (%5)")
            .arg(store.filePath(), QLatin1String(kFingerprintPreference),
                fingerprint->isEmpty() ? QStringLiteral("empty") : *fingerprint,
                QLatin1String(kCertificatePreference), computed));
}

// A store that holds part of an identity lost the rest: a new identity would end every
// pairing without a word, so start-up stops as for a damaged file and names what is gone.
// Only a store with none of the fields gets a new identity.
void requireWholeOrNoIdentity(const PreferencesStore& store)
{
    QStringList missing;
    for (const char* key : {kFingerprintPreference, kPrivateKeyPreference, kCertificatePreference})
        if (!store.contains(QLatin1StringView(key)))
            missing.append(QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"'));
    if (missing.isEmpty() || missing.size() == 3)
        return;
    throw PreferencesError(PreferencesError::Kind::Read,
        QStringLiteral("Cannot read the preferences file %1: its TLS identity is incomplete, %2 %3 missing")
            .arg(store.filePath(), missing.join(QStringLiteral(" and ")),
                missing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
}

// Returns whether the stored port was moved off the old default.
QCoro::Task<bool> migrate(PreferencesStore& store)
{
    const std::optional<qint64> version = intOrNone(store, kVersionKey);
    if (!version) {
        auto writeVersion = store.setInt(kVersionKey, kPreferencesVersion);
        co_await writeVersion;
        auto writeColor = store.setInt(kPrimaryColorKey, kDefaultPrimaryColor);
        co_await writeColor;
        auto writeWelcome = store.setBool(kWelcomeCompletedKey, false);
        co_await writeWelcome;
        co_return false;
    }
    // An upgrade from a version without onboarding skips it.
    if (!store.contains(kWelcomeCompletedKey)) {
        auto writeWelcome = store.setBool(kWelcomeCompletedKey, true);
        co_await writeWelcome;
    }
    if (*version > 1)
        co_return false;

    const std::optional<qint64> port = intOrNone(store, kPortKey);
    const bool moved = !port || *port == kOldDefaultPort;
    if (moved) {
        auto writePort = store.setInt(kPortKey, kDefaultPort);
        co_await writePort;
    }
    auto writeVersion = store.setInt(kVersionKey, kPreferencesVersion);
    co_await writeVersion;
    co_return moved;
}

QCoro::Task<void> ensureIdentity(PreferencesStore& store, QString certificateName)
{
    // A part of one stopped start-up before: here the store holds all of it or none.
    if (hasText(store, kFingerprintPreference))
        co_return;
    qCInfo(lcInit) << "Generating a new TLS identity";
    const StoredSecurityContext context = generateSecurityContext(certificateName);
    auto writeKey = store.setString(QLatin1StringView(kPrivateKeyPreference), context.privateKey);
    co_await writeKey;
    auto writeCert = store.setString(QLatin1StringView(kCertificatePreference), context.certificate);
    co_await writeCert;
    auto writeFingerprint = store.setString(QLatin1StringView(kFingerprintPreference), context.certificateHash);
    co_await writeFingerprint;
}

QCoro::Task<void> applyStoredLanguage(const PreferencesStore& store, InterfaceLanguage& language)
{
    const std::optional<QString> tag =
        store.typeOf(kLocaleKey) == PreferenceType::String ? store.getString(kLocaleKey) : std::nullopt;
    if (tag) {
        auto applying = language.applyLocaleTag(*tag);
        co_await applying;
    } else {
        auto following = language.followSystemLocale();
        co_await following;
    }
}

} // namespace

QCoro::Task<PersistenceService> loadPersistence(InterfaceLanguage& language, QString filePath)
{
    std::unique_ptr<PreferencesStore> store;
    try {
        store = PreferencesStore::open(filePath);
        requireIdentityAndVersionTypes(*store);
        requireWholeOrNoIdentity(*store);
        requireMatchingFingerprint(*store);
    } catch (const PreferencesError& e) {
        throw PreferencesError(e.kind(),
            QStringLiteral("The preferences store cannot be initialised: ") + QString::fromUtf8(e.what()));
    }

    auto applying = applyStoredLanguage(*store, language);
    co_await applying;
    auto migration = migrate(*store);
    const bool portMigrated = co_await migration;
    auto identity = ensureIdentity(*store, language.appName());
    co_await identity;
    if (!store->contains(kDeviceNameKey)) {
        auto writeName = store->setString(kDeviceNameKey, defaultDeviceName());
        co_await writeName;
    }

    co_return PersistenceService{std::move(store), portMigrated};
}

std::unique_ptr<PersistenceService> createPersistence(StateContainer&)
{
    throw ProviderError("persistenceProvider not initialized");
}

} // namespace couchwave
