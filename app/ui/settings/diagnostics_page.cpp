#include "ui/settings/diagnostics_page.h"

#include "core/network_log_notifier.h"
#include "core/notifier.h"
#include "i18n/translation_settings.h"
#include "ui/settings/diagnostics_text.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

#include <QLoggingCategory>
#include <QPointer>

namespace couchwave {
namespace {

Q_LOGGING_CATEGORY(lcDiagnostics, "DiagnosticsPage")

} // namespace

DiagnosticsModel::DiagnosticsModel(DiagnosticsParts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    for (NotifierBase* source : m_parts.watched)
        connect(source, &NotifierBase::stateChanged, this, &DiagnosticsModel::changed);
    connect(m_parts.log, &NotifierBase::stateChanged, this, &DiagnosticsModel::changed);
    connect(m_parts.texts, &TranslationSettings::translationsChanged, this, &DiagnosticsModel::changed);
}

QVariantList DiagnosticsModel::logRows() const
{
    QVariantList rows;
    for (const LogEntry& entry : m_parts.log->state())
        rows << QVariantMap{{QStringLiteral("time"), u'[' + logTime(entry.timestamp) + QStringLiteral("] ")},
            {QStringLiteral("text"), entry.log}};
    return rows;
}

bool DiagnosticsModel::logEmpty() const
{
    return m_parts.log->state().isEmpty();
}

QList<InfoRow> DiagnosticsModel::info() const
{
    const Translations texts = m_parts.texts->currentTranslations();
    const SettingsState settings = m_parts.settings();
    const QStringList ips = m_parts.localIps();
    const QVariantMap device = m_parts.deviceInfo ? m_parts.deviceInfo() : QVariantMap();
    QStringList displays;
    for (const QVariantMap& display : m_parts.displays ? m_parts.displays() : QList<QVariantMap>())
        displays << mapText(display);
    const QString noValue = QStringLiteral("-");
    return {
        {texts.settings().deviceName(), settings.deviceName},
        {texts.systemInfo().ip(), ips.isEmpty() ? noValue : ips.join(u'\n')},
        {texts.networkSettings().port(), QString::number(settings.port)},
        {texts.systemInfo().os(), QStringList{m_parts.osName, m_parts.osVersion, m_parts.localeName}.join(u'\n')},
        {texts.systemInfo().commandLine(), commandLineText(m_parts.executable, m_parts.arguments())},
        {texts.systemInfo().title(), device.isEmpty() ? noValue : mapText(device)},
        {texts.systemInfo().displays(),
            displays.isEmpty() && m_parts.windowText ? m_parts.windowText() : displays.join(u'\n')},
        {texts.home().settings(), settingsDump(settings)},
    };
}

QVariantList DiagnosticsModel::infoRows() const
{
    QVariantList rows;
    for (const InfoRow& row : info())
        rows << QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}};
    return rows;
}

QString DiagnosticsModel::restartHint() const
{
    return restartSentence(m_parts.texts->currentTranslations().settings().resetWarning());
}

void DiagnosticsModel::copied(const QString& text)
{
    m_parts.copyToClipboard(text);
    m_parts.notices->show(m_parts.texts->currentTranslations().common().copiedToClipboard());
}

void DiagnosticsModel::copyLog()
{
    if (!logEmpty())
        copied(logText(m_parts.log->state()));
}

void DiagnosticsModel::clearLog()
{
    m_parts.log->clear();
}

void DiagnosticsModel::copyInfo()
{
    copied(infoText(info()));
}

void DiagnosticsModel::reset()
{
    runReset();
}

QCoro::Task<void> DiagnosticsModel::runReset()
{
    if (m_resetting || m_resetDone)
        co_return;
    m_resetting = true;
    QPointer<DiagnosticsModel> self(this);
    const Translations texts = m_parts.texts->currentTranslations();
    auto asked = m_parts.navigator->open<bool>(Route::dialog(QStringLiteral("ConfirmDialog"))
            .with(QStringLiteral("title"), texts.settings().resetConfirm())
            .with(QStringLiteral("message"), texts.settings().resetWarning()));
    const std::optional<bool> confirmed = co_await asked.result;
    // The page closed while the question was open: nothing is reset.
    if (!self)
        co_return;
    m_resetting = false;
    if (!confirmed.value_or(false))
        co_return;
    auto resetStore = m_parts.resetStore;
    Notices* notices = m_parts.notices;
    try {
        auto resetting = resetStore();
        co_await resetting;
    } catch (const std::exception& e) {
        // The store refuses writes all the same, so what is in memory cannot come back;
        // the old file may still be read at the next start.
        qCWarning(lcDiagnostics) << "Could not reset the stored data:" << e.what();
        notices->showError(texts.common().actionFailed());
        co_return;
    }
    if (!self)
        co_return;
    m_resetDone = true;
    Q_EMIT changed();
}

QCoro::Task<void> openDiagnosticsPage(Navigator& navigator, DiagnosticsParts parts)
{
    auto opened = navigator.open<bool>(
        Route::page(QStringLiteral("DiagnosticsPage")).withModel(std::make_unique<DiagnosticsModel>(std::move(parts))));
    co_await opened.result;
}

} // namespace couchwave
