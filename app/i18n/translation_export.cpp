/*
 * Maps a language choice to its shipped table asset and to a suggested file name, and exports that
 * table's raw bytes to a path the caller chooses. The export is a coroutine. It awaits the part
 * loader's bytes, then writes them on a worker thread through QSaveFile, so a failed write does
 * not replace the target.
 */
#include "i18n/translation_export.h"

#include "i18n/translation_settings.h"

#include <QSaveFile>
#include <QtConcurrent>

#include <QCoroFuture>

namespace couchwave {

QString translationSourceAsset(std::optional<AppLocale> locale)
{
    return QStringLiteral("assets/i18n/") + localeTag(locale.value_or(AppLocale::en)) + QStringLiteral(".json");
}

QString suggestedTranslationFileName(std::optional<AppLocale> locale, const Translations& translations)
{
    return translations.app().appName() + QStringLiteral(" (") + localeTag(locale.value_or(AppLocale::en))
        + QStringLiteral(").json");
}

QCoro::Task<void> exportTranslationFile(TranslationSettings& settings, std::optional<AppLocale> locale,
    QString path)
{
    const AppLocale source = locale.value_or(AppLocale::en);
    QByteArray bytes;
    try {
        auto loading = settings.parts().loadTable(source);
        bytes = co_await loading;
    } catch (const std::exception& e) {
        // A loader failure is rethrown as TranslationExportError, so callers catch a single type
        // for both loading and writing.
        throw TranslationExportError(e.what());
    }
    // The future is a named value: GCC 12 destroys some temporaries of a co_await twice.
    QFuture<QString> writing = QtConcurrent::run([path, bytes] {
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces `path` only on commit(). A failed
        // open, a short write or a failed commit returns the error text instead of an empty
        // string.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return file.errorString();
        return QString();
    });
    const QString error = co_await writing;
    if (!error.isEmpty())
        throw TranslationExportError(error.toStdString());
}

} // namespace couchwave
