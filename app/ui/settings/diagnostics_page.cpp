/*
 * Backs the diagnostics page. DiagnosticsModel reads the log, settings and network notifiers, the
 * fixed system facts and a display report, and turns them into rows for QML and into the text that
 * Copy puts on the clipboard through the helpers in diagnostics_text. All those sources and the
 * translations feed one changed signal, and every property is rebuilt from current state on each
 * read, so nothing is cached. Reset runs as a detached coroutine: it asks through a confirm
 * dialog, empties the preferences store, then sets resetDone so the page can ask for a restart.
 * openDiagnosticsPage hands the model to a pushed page and waits until that page closes.
 */
#include "ui/settings/diagnostics_page.h"

#include "core/network_log_notifier.h"
#include "core/network_state_notifier.h"
#include "core/notifier.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/settings/diagnostics_text.h"
#include "ui/settings/display_report.h"
#include "ui/shell/clipboard.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

#include <QLoggingCategory>
#include <QPointer>

namespace couchwave {
namespace {

// Failures of the detached reset task and errors while emptying the store are logged under this
// category.
Q_LOGGING_CATEGORY(lcDiagnostics, "DiagnosticsPage")

} // namespace

DiagnosticsModel::DiagnosticsModel(Navigator& navigator, Notices& notices, const TranslationSettings& texts,
    NetworkLogNotifier& log, SettingsNotifier& settings, NetworkStateNotifier& network, PreferencesStore& store,
    SystemFacts facts, std::unique_ptr<DisplayReport> displays, std::unique_ptr<Clipboard> clipboard, QObject* parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_notices(notices)
    , m_texts(texts)
    , m_log(log)
    , m_settings(settings)
    , m_network(network)
    , m_store(store)
    , m_facts(std::move(facts))
    , m_displays(std::move(displays))
    , m_clipboard(std::move(clipboard))
{
    // One changed signal serves every property, so a change in the settings, the network state or
    // the log makes QML re-read all of them.
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{&m_settings, &m_network, &m_log})
        connect(source, &NotifierBase::stateChanged, this, &DiagnosticsModel::changed);
    // A language switch changes every label and the restart hint, so it also emits changed.
    connect(&m_texts, &TranslationSettings::translationsChanged, this, &DiagnosticsModel::changed);
}

// Defined out of line because the header only forward-declares DisplayReport and Clipboard, and
// the unique_ptr members need complete types to be destroyed.
DiagnosticsModel::~DiagnosticsModel() = default;

QVariantList DiagnosticsModel::logRows() const
{
    // Uses the same bracketed time as logText, so the shown rows match the copied text line for
    // line.
    QVariantList rows;
    for (const LogEntry& entry : m_log.state())
        rows << QVariantMap{{QStringLiteral("time"), u'[' + logTime(entry.timestamp) + QStringLiteral("] ")},
            {QStringLiteral("text"), entry.log}};
    return rows;
}

bool DiagnosticsModel::logEmpty() const
{
    return m_log.state().isEmpty();
}

// Rebuilt on every call from the current translations and state; the order of this list is the
// order both shown and copied.
QList<InfoRow> DiagnosticsModel::info() const
{
    const Translations texts = m_texts.currentTranslations();
    const SettingsState settings = m_settings.state();
    // Several local addresses go one per line; with none the row shows "-".
    const QStringList ips = m_network.state().localIps;
    const QVariantMap& device = m_facts.deviceInfo;
    QStringList displays;
    // Each display's map is flattened with mapText, one display per line.
    for (const QVariantMap& display : m_displays->displays())
        displays << mapText(display);
    const QString noValue = QStringLiteral("-");
    // Rows with nothing to show get "-". When the report lists no display, the window's own size
    // text stands in. The OS row puts the name, the version and the locale on separate lines.
    return {
        {texts.settings().deviceName(), settings.deviceName},
        {texts.systemInfo().ip(), ips.isEmpty() ? noValue : ips.join(u'\n')},
        {texts.networkSettings().port(), QString::number(settings.port)},
        {texts.systemInfo().os(), QStringList{m_facts.osName, m_facts.osVersion, m_facts.localeName}.join(u'\n')},
        {texts.systemInfo().commandLine(), commandLineText(m_facts.executable, m_facts.arguments)},
        {texts.systemInfo().title(), device.isEmpty() ? noValue : mapText(device)},
        {texts.systemInfo().displays(),
            displays.isEmpty() ? m_displays->windowText() : displays.join(u'\n')},
        {texts.home().settings(), settingsDump(settings)},
    };
}

// The same rows as info, as label/value maps that QML can read.
QVariantList DiagnosticsModel::infoRows() const
{
    QVariantList rows;
    for (const InfoRow& row : info())
        rows << QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}};
    return rows;
}

// Taken from the last paragraph of the current language's reset warning, so it changes with the
// language.
QString DiagnosticsModel::restartHint() const
{
    return restartSentence(m_texts.currentTranslations().settings().resetWarning());
}

// Shared by both copy actions: it sets the clipboard, then confirms with a notice in the current
// language.
void DiagnosticsModel::copied(const QString& text)
{
    m_clipboard->setText(text);
    m_notices.show(m_texts.currentTranslations().common().copiedToClipboard());
}

void DiagnosticsModel::copyLog()
{
    // An empty log copies nothing and shows no notice.
    if (!logEmpty())
        copied(logText(m_log.state()));
}

void DiagnosticsModel::clearLog()
{
    // The page is not refreshed from here; its rows change only when the log emits stateChanged
    // through the constructor's connection.
    m_log.clear();
}

void DiagnosticsModel::copyInfo()
{
    // Copies the rows as label and value blocks separated by blank lines.
    copied(infoText(info()));
}

void DiagnosticsModel::reset()
{
    // Anything that escapes runReset is logged under this category and shown through the error
    // notice.
    runDetached(runReset(),
        lcDiagnostics(), QStringLiteral("Resetting the preferences failed:"), errorNotice(m_notices));
}

QCoro::Task<void> DiagnosticsModel::runReset()
{
    // Stops a second tap while the question is open, and any further reset once one has finished.
    if (m_resetting || m_resetDone)
        co_return;
    m_resetting = true;
    // Tracks whether the model is destroyed while a wait is pending.
    QPointer<DiagnosticsModel> self(this);
    // Copied into the frame, so the failure notice needs nothing from the model.
    const Translations texts = m_texts.currentTranslations();
    auto asked = m_navigator.open<bool>(Route::dialog(QStringLiteral("ConfirmDialog"))
            .with(QStringLiteral("title"), texts.settings().resetConfirm())
            .with(QStringLiteral("message"), texts.settings().resetWarning()));
    // A dialog closed without an answer gives no value, which counts as no.
    const std::optional<bool> confirmed = co_await asked.result;
    // The page closed while the question was open: nothing is reset.
    if (!self)
        co_return;
    // Cleared once the answer arrives, so after a cancel the question can be asked again.
    m_resetting = false;
    if (!confirmed.value_or(false))
        co_return;
    // The store and the notices outlive the page, which may go while the reset runs.
    PreferencesStore& store = m_store;
    Notices& notices = m_notices;
    try {
        auto resetting = store.resetAll();
        co_await resetting;
    } catch (const std::exception& e) {
        // The store refuses writes all the same, so what is in memory cannot come back;
        // the old file may still be read at the next start.
        qCWarning(lcDiagnostics) << "Could not reset the stored data:" << e.what();
        notices.showError(texts.common().actionFailed());
        co_return;
    }
    // The store is already empty here; if the page went meanwhile, only the flag and the signal
    // are skipped.
    if (!self)
        co_return;
    // resetDone stays true for the model's life, and every later runReset call returns at once.
    m_resetDone = true;
    Q_EMIT changed();
}

QCoro::Task<void> openDiagnosticsPage(Navigator& navigator, std::unique_ptr<DiagnosticsModel> model)
{
    // The model moves into the route, which owns it from here; the page's bool answer is ignored.
    auto opened = navigator.open<bool>(Route::page(QStringLiteral("DiagnosticsPage")).withModel(std::move(model)));
    co_await opened.result;
}

} // namespace couchwave
