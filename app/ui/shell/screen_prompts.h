#pragma once

// The screens as the protocol side uses them, in a header of plain types: the UI declares
// notice kinds of its own that clash with the records' enums, so the two never meet in one
// file.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace couchwave {

// A notice at the bottom of the window.
void showBottomNotice(const QString& text, bool isError);

// Whether a window shows the navigator, so a sheet can be shown.
bool screensShown();

// None when no window shows the navigator; otherwise whether the user pressed the sheet's
// button. `alert` shows it in the error colours.
QCoro::Task<std::optional<bool>> askInSheet(QString title, QString message, QString buttonLabel, bool alert = false);

} // namespace couchwave
