#pragma once

#include "core/interface_language.h"
#include "core/preferences_store.h"
#include "core/state_container.h"

#include <QCoroTask>
#include <QLatin1StringView>
#include <QLockFile>

#include <memory>
#include <vector>

namespace couchwave {

// Keys of the store that are not settings.
inline constexpr QLatin1StringView kVersionKey{"version"};
inline constexpr QLatin1StringView kWelcomeCompletedKey{"welcome_completed"};

// The schema this build writes, and the port the first versions used by default.
inline constexpr qint64 kPreferencesVersion = 2;
inline constexpr qint64 kOldDefaultPort = 49286;
// The default accent colour, FF1565C0, written at first start.
inline constexpr qint64 kDefaultPrimaryColor = 4279592384;

// The opened, migrated preferences store; one per process, owned by the state container.
struct PersistenceService
{
    std::unique_ptr<PreferencesStore> preferences;
    // This start moved the stored port from 49286 to 41286 (for the one-time notice).
    bool portMigrated = false;
    // Make this process the store's only user for as long as it runs; none in tests.
    std::vector<std::unique_ptr<QLockFile>> storeLocks;
};

// Opens the store at filePath and brings it up to date, each write awaited before the
// next: the schema version and its migration, this device's TLS identity (made when the
// store holds none of its three keys) and its name. The stored language is applied
// to `language` first (or the system's followed), so a new certificate carries the application's name
// in it. Throws PreferencesError ("The preferences store cannot be
// initialised: ...") when the file cannot be read, holds "version" or an identity key of
// another type, only some of the identity's keys, or a "fingerprint" that is not the
// stored certificate's (the file is left untouched), and whatever a failed write throws.
QCoro::Task<PersistenceService> loadPersistence(
    InterfaceLanguage& language, QString filePath = PreferencesStore::defaultFilePath());

// Start-up overrides it with the result of loadPersistence; without that, reading fails
// with "persistenceProvider not initialized".
std::unique_ptr<PersistenceService> createPersistence(StateContainer& container);
inline constexpr Provider<PersistenceService> persistenceProvider{"persistenceProvider", &createPersistence};

} // namespace couchwave
