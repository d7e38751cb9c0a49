#pragma once

#include "core/notifier.h"
#include "ui/settings/accent_color_setting.h"
#include "ui/settings/display_report.h"
#include "ui/shell/clipboard.h"

#include <QList>
#include <QStringList>

namespace couchwave::test {

// Keeps every text copied, in order, in a list the test owns.
class RecordingClipboard final : public Clipboard
{
public:
    explicit RecordingClipboard(QStringList& copied) : m_copied(copied) {}
    void setText(const QString& text) override { m_copied << text; }

private:
    QStringList& m_copied;
};

// The displays and the window the test describes.
class FixedDisplayReport final : public DisplayReport
{
public:
    FixedDisplayReport(QList<QVariantMap> displays, QString windowText)
        : m_displays(std::move(displays))
        , m_windowText(std::move(windowText))
    {
    }
    QList<QVariantMap> displays() const override { return m_displays; }
    QString windowText() const override { return m_windowText; }

private:
    QList<QVariantMap> m_displays;
    QString m_windowText;
};

// An accent colour held in memory: every write lands at once and is recorded. It tells
// nobody of a change, as a setting nobody else writes.
class MemoryAccentColor final : public AccentColorSetting
{
public:
    explicit MemoryAccentColor(std::optional<QColor> initial = std::nullopt) : value(initial) {}

    std::optional<QColor> primaryColor() const override { return value; }
    QCoro::Task<void> setPrimaryColor(std::optional<QColor> color) override
    {
        writes << color;
        value = color;
        co_return;
    }
    NotifierBase& changes() override { return m_quiet; }

    std::optional<QColor> value;
    QList<std::optional<QColor>> writes;

private:
    NotifierBase m_quiet;
};

} // namespace couchwave::test
