#include "ui/devices/pairing_request_model.h"

#include "core/device_records.h"
#include "i18n/translation_settings.h"
#include "protocol/device_controller.h"
#include "ui/devices/app_pairing_decision.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

#include <QPointer>

#include <exception>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcDevicesTab)

PairingRequestModel::PairingRequestModel(const FavoriteDevice& candidate, Save save, Answer answer, Notices& notices,
    const TranslationSettings& texts, Navigator& navigator, PermissionEditorSystem system, QObject* parent)
    : QObject(parent)
    , m_device(std::make_unique<FavoriteDevice>(candidate))
    , m_save(std::move(save))
    , m_answer(std::move(answer))
    , m_notices(notices)
    , m_texts(texts)
    , m_navigator(navigator)
    , m_system(std::move(system))
{
}

PairingRequestModel::~PairingRequestModel()
{
    // However the page goes, a request still open is declined.
    leave();
}

QString PairingRequestModel::name() const
{
    return m_device->editedAlias.value_or(m_device->alias);
}

QString PairingRequestModel::address() const
{
    return m_device->ip;
}

int PairingRequestModel::deviceType() const
{
    return int(m_device->deviceType);
}

void PairingRequestModel::approve()
{
    runDetached(runApprove(), lcDevicesTab(), QStringLiteral("Approving the pairing failed:"), errorNotice(m_notices));
}

QCoro::Task<void> PairingRequestModel::runApprove()
{
    if (m_busy)
        co_return;
    m_busy = true;
    Q_EMIT busyChanged();
    QPointer<PairingRequestModel> self(this);
    // The page may go while the record is stored: keep what the rest needs.
    const FavoriteDevice device = *m_device;
    const Answer answer = m_answer;
    // A requester that hung up first has withdrawn its request: nothing is stored, and the
    // page goes with the request.
    if (answer && !answer->claim())
        co_return;
    try {
        if (m_save) {
            auto saving = m_save(device);
            co_await saving;
        }
    } catch (const std::exception& e) {
        // Not stored: the requester is not told it was approved.
        if (answer)
            answer->unclaim();
        if (self) {
            m_notices.showError(QString::fromUtf8(e.what()));
            m_busy = false;
            Q_EMIT busyChanged();
        }
        co_return;
    }
    if (answer)
        answer->approve();
    if (!self)
        co_return;
    m_notices.show(m_texts.currentTranslations().pairing().pairedWith(name()));
    Q_EMIT closeRequested();
}

void PairingRequestModel::decline()
{
    leave();
    Q_EMIT closeRequested();
}

void PairingRequestModel::leave()
{
    // The editor edits for this page only; over a page that has gone it would answer nobody.
    m_editor.close();
    if (m_answer)
        m_answer->decline();
}

void PairingRequestModel::editPermissions()
{
    runDetached(runEditPermissions(),
        lcDevicesTab(), QStringLiteral("Changing the permissions failed:"), errorNotice(m_notices));
}

QCoro::Task<void> PairingRequestModel::runEditPermissions()
{
    if (m_busy || m_editor.isOpen())
        co_return;
    QPointer<PairingRequestModel> self(this);
    // The editor hands its record over on "OK", before its route answers.
    auto edited = std::make_shared<std::optional<FavoriteDevice>>();
    auto editor = std::make_unique<PermissionEditorModel>(*m_device, m_system.desktop, m_system.systemName,
        [edited](const FavoriteDevice& answer) { *edited = answer; });
    auto opened = m_navigator.open<bool>(
        Route::dialog(QStringLiteral("PermissionEditorDialog")).withModel(std::move(editor)).onTop());
    m_editor = opened.handle;
    const std::optional<bool> ok = co_await opened.result;
    if (!self || !ok.value_or(false) || !*edited)
        co_return;
    *m_device = **edited;
    Q_EMIT deviceChanged();
}

AppPairingDecision::AppPairingDecision(Navigator& navigator, PairingRequestModel::Save save, Notices& notices,
    const TranslationSettings& texts, PermissionEditorSystem system, std::function<void()> showWindow)
    : m_navigator(navigator)
    , m_save(std::move(save))
    , m_notices(notices)
    , m_texts(texts)
    , m_system(std::move(system))
    , m_showWindow(std::move(showWindow))
{
}

namespace {

// The request going away under its open page (the requester hung up) closes the page; the
// user hears that the request is over, once for a requester that does so again and again.
QCoro::Task<void> closeWhenWithdrawn(std::shared_ptr<PairingAnswer> answer, RouteHandle page,
    QPointer<PairingRequestModel> model, Notices* notices, const TranslationSettings* texts,
    std::shared_ptr<QString> lastWithdrawn)
{
    auto waiting = answer->wait();
    const std::optional<bool> given = co_await waiting;
    if (given || !page.isOpen() || !model)
        co_return;
    const QString name = model->name();
    const QString requester = model->device().fingerprint;
    model->leave();
    page.close(false);
    if (std::exchange(*lastWithdrawn, requester) != requester)
        notices->show(texts->currentTranslations().pairing().requestDeclined(name));
}

} // namespace

QCoro::Task<void> AppPairingDecision::decide(PairingRequest request)
{
    // A request over before its page could show raises nothing.
    if (!m_navigator.isMounted() || (request.answer && !request.answer->isOpen()))
        co_return;
    if (m_showWindow)
        m_showWindow();
    auto model = std::make_unique<PairingRequestModel>(
        request.candidate, m_save, request.answer, m_notices, m_texts, m_navigator, m_system);
    QPointer<PairingRequestModel> shown = model.get();
    // Held here: the decision may be gone when the page's answer comes.
    const std::shared_ptr<QString> lastWithdrawn = m_lastWithdrawn;
    auto opened = m_navigator.open<bool>(Route::page(QStringLiteral("PairingRequestPage"))
                                             .withModel(std::move(model))
                                             .styled(RouteStyle::fade)
                                             .onTop());
    const RouteHandle handle = opened.handle;
    QObject::connect(shown, &PairingRequestModel::closeRequested, shown, [handle] { handle.close(true); });
    if (request.answer)
        runDetached(closeWhenWithdrawn(request.answer, handle, shown, &m_notices, &m_texts, lastWithdrawn),
            lcDevicesTab(), QStringLiteral("Watching a pairing request failed:"), errorNotice(m_notices));
    co_await opened.result;
    // The page has closed; its model may live on through the exit transition.
    if (shown)
        shown->leave();
    DeviceController::answerPairing(request, false);
    // An answered request ends the run of withdrawals: the next one is told again.
    if (request.answer && !request.answer->wasWithdrawn())
        lastWithdrawn->clear();
}

} // namespace couchwave
