/*
 * Loads a non-English translation table from a per-language .rcc file. The file is read on a
 * worker thread and registered as a Qt resource under a root unique to the owner, and the table is
 * then read back through the resource system. All bookkeeping lives in a shared State, so
 * coroutines that resume after the owner is destroyed can still see it and stop. Concurrent
 * requests for one language share a single pending read.
 */
#include "i18n/locale_parts.h"

#include "i18n/i18n_logging.h"
#include "i18n/translation_table.h"

#include <QCoreApplication>
#include <QFile>
#include <QResource>
#include <QtConcurrent>

#include <QCoroFuture>
#include <QCoroTimer>

#include <atomic>

namespace couchwave {

namespace {

// Numbers each owner so that two instances register under different resource roots.
std::atomic<int> g_nextOwner{0};

} // namespace

LocaleParts::LocaleParts(QString directory)
    : m_state(std::make_shared<State>())
{
    m_state->directory = std::move(directory);
    m_state->mapRoot = QStringLiteral("/couchwave-locale-parts/%1").arg(g_nextOwner++);
}

LocaleParts::~LocaleParts()
{
    // Set first so that a read still in flight throws instead of registering under a root whose
    // resources are being removed.
    m_state->ownerGone = true;
    // Each unregistration uses the same data pointer and root as its registration.
    for (auto it = m_state->registered.cbegin(); it != m_state->registered.cend(); ++it)
        QResource::unregisterResource(reinterpret_cast<const uchar*>(it->constData()), m_state->mapRoot);
}

QString LocaleParts::defaultDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/couchwave/i18n");
}

QString LocaleParts::englishResource()
{
    return QStringLiteral(":/i18n/en.json");
}

QString LocaleParts::resourcePath(const State& state, AppLocale locale)
{
    // With root "/couchwave-locale-parts/0" this gives
    // ":/couchwave-locale-parts/0/i18n/<tag>.json", the path readTable opens.
    return u':' + state.mapRoot + QStringLiteral("/i18n/") + localeTag(locale) + QStringLiteral(".json");
}

bool LocaleParts::isLoaded(AppLocale locale) const
{
    return locale == AppLocale::en || m_state->registered.contains(locale);
}

int LocaleParts::loadCount(AppLocale locale) const
{
    return m_state->loadCounts.value(locale);
}

QCoro::Task<void> LocaleParts::load(AppLocale locale)
{
    if (isLoaded(locale))
        co_return;
    // The state, not `this`, is what the coroutine touches after waiting, so an owner that
    // goes away meanwhile leaves nothing dangling.
    auto loading = loadInto(m_state, locale);
    co_await loading;
}

QCoro::Task<void> LocaleParts::loadInto(std::shared_ptr<State> state, AppLocale locale)
{
    auto pending = state->pending.find(locale);
    if (pending == state->pending.end()) {
        const QString path = state->directory + u'/' + localeTag(locale) + QStringLiteral(".rcc");
        // Counted only when a new read starts, so callers that join a pending read leave the count
        // unchanged; a retry after a failure counts again.
        ++state->loadCounts[locale];
        pending = state->pending.insert(locale, QtConcurrent::run([path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return PartFile{{}, file.fileName() + QStringLiteral(": ") + file.errorString()};
            return PartFile{file.readAll(), {}};
        }));
    }
    QFuture<PartFile> read = *pending;
    // Always finish from the event loop, even when the worker was quicker than this call:
    // callers can rely on a language being "loading" right after they asked for it.
    auto nextPass = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await nextPass;
    const PartFile part = co_await read;
    if (state->ownerGone)
        throw TranslationError("the translations of " + localeTag(locale).toStdString() + " are no longer wanted");
    if (state->registered.contains(locale))
        co_return; // another caller waited for the same read and registered it
    // Removed before the error check, so a failed read is not reused and the next load starts a
    // fresh one.
    state->pending.remove(locale);
    if (!part.error.isEmpty())
        throw TranslationError("cannot load the translations of " + localeTag(locale).toStdString() + ": "
            + part.error.toStdString());
    if (!QResource::registerResource(reinterpret_cast<const uchar*>(part.data.constData()), state->mapRoot))
        throw TranslationError("the translations part of " + localeTag(locale).toStdString() + " is damaged");
    state->registered.insert(locale, part.data);
    qCDebug(lcTranslations) << "Loaded translations" << localeTag(locale);
}

QByteArray LocaleParts::tableBytes(AppLocale locale) const
{
    return readTable(*m_state, locale);
}

QCoro::Task<QByteArray> LocaleParts::loadTable(AppLocale locale)
{
    // Copied before the wait so readTable still has a valid state if the owner is destroyed
    // meanwhile; it then throws because ownerGone is set.
    std::shared_ptr<State> state = m_state;
    if (!isLoaded(locale)) {
        auto loading = loadInto(state, locale);
        co_await loading;
    }
    co_return readTable(*state, locale);
}

QByteArray LocaleParts::readTable(const State& state, AppLocale locale)
{
    // English skips these checks and reads the built-in table, even after the owner is gone.
    if (locale != AppLocale::en && (state.ownerGone || !state.registered.contains(locale)))
        throw TranslationError("translations of " + localeTag(locale).toStdString() + " are not loaded");
    const QString path = locale == AppLocale::en ? englishResource() : resourcePath(state, locale);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TranslationError(path.toStdString() + ": " + file.errorString().toStdString());
    return file.readAll();
}

} // namespace couchwave
