#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace couchwave {

class HistoryNotifier;
class Navigator;
class Notices;
class Translations;

// The confirmation dialog "Delete selected?" / "Clear history?" with "This action cannot
// be undone.": true only when the user pressed OK.
QCoro::Task<bool> confirmHistoryChange(Navigator& navigator, QString title, const Translations& texts);

// Asks, then clears the whole history (`all`) or the entries of one device (by
// fingerprint; none clears this device's own entries) and says so. A failed write shows
// its error instead. Nothing happens while the history is empty.
QCoro::Task<void> confirmClearHistory(Navigator& navigator, Notices& notices, HistoryNotifier& history,
    Translations texts, bool all, std::optional<QString> name, std::optional<QString> fingerprint);

} // namespace couchwave
