#pragma once

// The screens as the protocol side uses them, in a header of plain types: the UI declares
// notice kinds of its own that clash with the records' enums, so the two never meet in one
// file.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace couchwave {

class Navigator;
class Notices;
class TranslationSettings;

// A window's navigator, notices and texts, for code that is no screen of its own. It holds
// references only and is passed by value; what it names must outlive every copy.
class ScreenPrompts
{
public:
    ScreenPrompts(Navigator& navigator, Notices& notices, TranslationSettings& texts)
        : m_navigator(&navigator)
        , m_notices(&notices)
        , m_texts(&texts)
    {
    }

    // A notice at the bottom of the window.
    void showBottomNotice(const QString& text, bool isError) const;

    // Whether a window shows the navigator, so a sheet can be shown.
    bool screensShown() const;

    // None when no window shows the navigator; otherwise whether the user pressed the
    // sheet's button. `alert` shows it in the error colours.
    QCoro::Task<std::optional<bool>> askInSheet(QString title, QString message, QString buttonLabel,
        bool alert = false) const;

    TranslationSettings& texts() const { return *m_texts; }

private:
    Navigator* m_navigator;
    Notices* m_notices;
    TranslationSettings* m_texts;
};

} // namespace couchwave
