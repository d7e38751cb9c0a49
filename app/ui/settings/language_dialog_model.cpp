/*
 * Backs the language dialog. The constructor starts loading every translation so that all the
 * names can appear, and the model refreshes whenever the settings or the translations change. A
 * selection stores the locale through the settings notifier, then closes the dialog through the
 * route handle set after it opened. Export writes the stored language's table to the file the save
 * dialog picked. Failures in the detached tasks appear as error notices.
 */
#include "ui/settings/language_dialog_model.h"

#include "core/settings_notifier.h"
#include "i18n/translation_export.h"
#include "i18n/translation_settings.h"
#include "ui/settings/language_choice.h"
#include "ui/shell/notices.h"

#include <QDir>
#include <QStandardPaths>

namespace couchwave {

// Only declared here; it is defined in settings_page_model.cpp, so the dialogs log under the
// settings page's category.
Q_DECLARE_LOGGING_CATEGORY(lcSettingsPage)

LanguageDialogModel::LanguageDialogModel(SettingsNotifier& settings, TranslationSettings& texts, Notices& notices,
    QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_texts(texts)
    , m_notices(notices)
{
    connect(&settings, &NotifierBase::stateChanged, this, &LanguageDialogModel::changed);
    connect(&texts, &TranslationSettings::translationsChanged, this, &LanguageDialogModel::changed);
    // Because loading starts here, names of unloaded languages are empty at first and fill in once
    // loading ends.
    runDetached(loadNames(),
        lcSettingsPage(), QStringLiteral("Loading the language names failed:"), errorNotice(m_notices));
}

QCoro::Task<void> LanguageDialogModel::loadNames()
{
    // The dialog may close before loading ends; then no signal is emitted.
    QPointer<LanguageDialogModel> self(this);
    auto loading = m_texts.loadAllTranslations();
    co_await loading;
    if (self)
        Q_EMIT changed();
}

QStringList LanguageDialogModel::names() const
{
    return languageChoiceNames(m_texts, false);
}

int LanguageDialogModel::selectedIndex() const
{
    return languageChoiceIndex(m_settings.state().locale);
}

QString LanguageDialogModel::suggestedFileName() const
{
    return suggestedTranslationFileName(m_settings.state().locale, m_texts.currentTranslations());
}

QUrl LanguageDialogModel::exportFolder() const
{
    // When the documents folder does not exist, the home folder is used.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

void LanguageDialogModel::select(int index)
{
    runDetached(selectLocale(index),
        lcSettingsPage(), QStringLiteral("Choosing the language failed:"), errorNotice(m_notices));
}

QCoro::Task<void> LanguageDialogModel::selectLocale(int index)
{
    // An out-of-range index is ignored and the dialog stays open.
    if (!validLanguageChoice(index))
        co_return;
    // Copied into the frame because the route owns this model and may destroy it during the write.
    const RouteHandle handle = m_handle;
    Notices& notices = m_notices;
    try {
        // The tray follows the language by itself.
        auto setting = m_settings.setLocale(languageChoiceAt(index));
        co_await setting;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
        co_return;
    }
    // Closes only after a successful write, and only if the user has not closed the dialog
    // already.
    if (handle.isOpen())
        handle.close(true);
}

void LanguageDialogModel::exportTo(const QUrl& file)
{
    // A local file URL becomes a path; any other URL is passed as its text.
    runDetached(exportTranslationFileTo(file.isLocalFile() ? file.toLocalFile() : file.toString()),
        lcSettingsPage(), QStringLiteral("Exporting the translation file failed:"), errorNotice(m_notices));
}

QCoro::Task<void> LanguageDialogModel::exportTranslationFileTo(QString path)
{
    Notices& notices = m_notices;
    try {
        // The language exported is the one in the settings when the export starts.
        auto writing = exportTranslationFile(m_texts, m_settings.state().locale, path);
        co_await writing;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
    }
}

} // namespace couchwave
