/*
 * Confirms and carries out the clearing of the media history. confirmHistoryChange opens a
 * ConfirmDialog route and yields true only for an answer of true. confirmClearHistory uses it,
 * clears all entries or one fingerprint's through HistoryNotifier, and reports the result or the
 * caught error through Notices.
 */
#include "ui/history/history_clear.h"

#include "core/device_records.h"
#include "core/history_notifier.h"
#include "i18n/translations.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

#include <exception>

namespace couchwave {

QCoro::Task<bool> confirmHistoryChange(Navigator& navigator, QString title, const Translations& texts)
{
    auto dialog = navigator.open<bool>(Route::dialog(QStringLiteral("ConfirmDialog"))
                                           .with(QStringLiteral("title"), title)
                                           .with(QStringLiteral("message"), texts.common().cannotBeUndone()));
    // A dialog closed without an answer gives nullopt, which does not equal true.
    const std::optional<bool> answer = co_await dialog.result;
    co_return answer == true;
}

QCoro::Task<void> confirmClearHistory(Navigator& navigator, Notices& notices, HistoryNotifier& history,
    Translations texts, bool all, std::optional<QString> name, std::optional<QString> fingerprint)
{
    if (history.state().isEmpty())
        co_return;
    // The title names the device, falling back to its fingerprint and then to an empty string.
    const QString shown = name.value_or(fingerprint.value_or(QString()));
    const QString title = all ? texts.history().clearConfirm() : texts.history().clearForDeviceConfirm(shown);
    auto asking = confirmHistoryChange(navigator, title, texts);
    const bool confirmed = co_await asking;
    if (!confirmed)
        co_return;
    std::optional<QString> failure;
    try {
        // Entries for which sameFingerprint holds against the requested fingerprint are the ones
        // removed.
        const auto drop = [fingerprint](const MediaHistoryEntry& entry) {
            return sameFingerprint(entry.fingerprint, fingerprint);
        };
        auto clearing = all ? history.clearAll() : history.mutate(drop);
        co_await clearing;
    } catch (const std::exception& e) {
        // An exception thrown while the clear is awaited is caught here, and its text becomes the
        // error shown.
        failure = QString::fromUtf8(e.what());
    }
    // A failed write cleared nothing: saying it did would report a failure as success.
    if (failure) {
        notices.showError(*failure);
        co_return;
    }
    notices.show(all ? texts.history().cleared() : texts.history().clearedForDevice(shown));
}

} // namespace couchwave
