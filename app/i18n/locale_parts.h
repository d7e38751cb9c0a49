#pragma once

#include "core/app_locale.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace couchwave {

// The loadable parts of the non-English languages: one resource file "<tag>.rcc" per
// language in one folder, registered the first time the language is needed and kept for the
// owner's life. English is built into the library and never loaded.
class LocaleParts
{
public:
    explicit LocaleParts(QString directory = defaultDirectory());
    ~LocaleParts();
    LocaleParts(const LocaleParts&) = delete;
    LocaleParts& operator=(const LocaleParts&) = delete;

    // "<application folder>/../share/couchwave/i18n", which is where the build puts the parts.
    static QString defaultDirectory();
    // The built-in English table.
    static QString englishResource();

    const QString& directory() const { return m_state->directory; }

    bool isLoaded(AppLocale locale) const;
    // Reads the part's file in a worker and registers it; at most once per language, also
    // when several callers ask at the same time. Throws TranslationError when the part
    // cannot be read or registered; a later call tries again.
    QCoro::Task<void> load(AppLocale locale);
    // How often the part's file has been read (0 or 1 once it loaded).
    int loadCount(AppLocale locale) const;

    // The table file's bytes exactly as shipped; throws TranslationError when the language
    // is not loaded.
    QByteArray tableBytes(AppLocale locale) const;
    // load() and then tableBytes(), without touching the owner after the wait: an owner gone
    // meanwhile ends it with a TranslationError.
    QCoro::Task<QByteArray> loadTable(AppLocale locale);

private:
    struct PartFile
    {
        QByteArray data;
        QString error;
    };
    struct State
    {
        QString directory;
        QString mapRoot; // keeps the resources of two owners apart
        QHash<AppLocale, QFuture<PartFile>> pending;
        QHash<AppLocale, QByteArray> registered; // the registered data must outlive the registration
        QHash<AppLocale, int> loadCounts;
        bool ownerGone = false; // a read that ends later must not register into freed data
    };

    static QCoro::Task<void> loadInto(std::shared_ptr<State> state, AppLocale locale);
    static QString resourcePath(const State& state, AppLocale locale);
    static QByteArray readTable(const State& state, AppLocale locale);

    std::shared_ptr<State> m_state;
};

} // namespace couchwave
