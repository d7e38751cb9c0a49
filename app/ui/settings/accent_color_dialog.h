#pragma once

#include "core/dynamic_colors.h"
#include "desktop/timer_source.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace couchwave {

class AccentColorSetting;
class Navigator;

// The colour's code as the dialog shows it: six upper-case hexadecimal digits RRGGBB.
QString colorHexCode(const QColor& color);
// Six hexadecimal digits, with or without a leading "#" and blanks around them; none for
// anything else (the alpha of a pasted AARRGGBB is not ours to take).
std::optional<QColor> parseColorHex(const QString& text);

// The colour at a point of the hue/saturation wheel, given from the wheel's centre with y
// growing downwards: the hue is the angle (red at the right, counter-clockwise), the
// saturation the distance over the radius (clamped to the rim); `value` is the brightness.
QColor wheelColor(QPointF fromCentre, qreal radius, qreal value);
// Where a colour lies on the wheel, from its centre.
QPointF wheelPoint(const QColor& color, qreal radius);

// The accent colour dialog: every colour picked is stored at once, so the whole window
// recolours while the user picks. A drag stores at most one colour per 50 ms, and the
// colour where it ends.
class AccentColorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("openAccentColorDialog makes the dialog's model.")
    // The accent when set, else the dynamic colours' primary, else #1565C0; the choice made
    // last (a colour or dynamic colours) until the setting holds it.
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QString hexCode READ hexCode NOTIFY changed)
    Q_PROPERTY(bool dynamic READ dynamic NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kDragWriteInterval{50};

    // Shows `setting` and stores what is picked there; `dynamic` are the system's colours
    // (none where there are none) and `timers` throttle a drag. `timers` must outlive the
    // model.
    AccentColorModel(std::shared_ptr<AccentColorSetting> setting, std::optional<DynamicColors> dynamic,
        TimerSource& timers, QObject* parent = nullptr);
    ~AccentColorModel() override;

    QColor color() const;
    QString hexCode() const { return colorHexCode(color()); }
    bool dynamic() const;

    // A swatch or a typed code: stored at once.
    Q_INVOKABLE void pick(const QColor& color);
    // False (and nothing stored) when the text is not a colour code.
    Q_INVOKABLE bool pickHex(const QString& text);
    // A drag over the wheel or a slider: stored at most once per interval.
    Q_INVOKABLE void drag(const QColor& color);
    // The end of a drag: its last colour is stored.
    Q_INVOKABLE void release(const QColor& color);
    // Dynamic colours on or off, from the choice made last: none becomes #1565C0, any
    // colour becomes none.
    Q_INVOKABLE void toggleDynamic();

    // The dialog has answered. Kept, a drag colour still waiting for its interval is stored
    // now; either way nothing is stored after this, so nothing the closing view still sends
    // lands after the opening colour was put back.
    void finish(bool keep);

    Q_INVOKABLE QColor wheelColorAt(qreal dx, qreal dy, qreal radius, qreal value) const
    {
        return wheelColor({dx, dy}, radius, value);
    }
    Q_INVOKABLE QPointF wheelPointOf(const QColor& color, qreal radius) const { return wheelPoint(color, radius); }
    Q_INVOKABLE QString codeOf(const QColor& color) const { return colorHexCode(color); }
    Q_INVOKABLE qreal valueOf(const QColor& color) const { return color.valueF(); }

Q_SIGNALS:
    void changed();

private:
    // A colour, or none for the dynamic colours.
    using Choice = std::optional<QColor>;

    Choice choice() const;
    void store(Choice chosen);
    QCoro::Task<void> storeShown(Choice chosen);
    void writeDragged();

    std::shared_ptr<AccentColorSetting> m_setting;
    const std::optional<DynamicColors> m_dynamic;
    TimerSource& m_timers;
    // What was chosen last, shown until the setting holds it.
    std::optional<Choice> m_shown;
    // This dialog's writes still on their way: until they have landed, the setting may
    // hold an earlier choice.
    int m_writing = 0;
    bool m_finished = false;
    // The drag colour not yet stored, and the timer that ends the current interval.
    std::optional<QColor> m_unwritten;
    std::unique_ptr<TimerSource::Timer> m_interval;
};

// Opens the dialog over the window. "OK" keeps what was picked and answers true; "Cancel",
// Escape, a tap beside the dialog or the window going away store the colour it opened
// with again (none included) and answer false.
// The setting is held until the opening colour is back, after the dialog has gone.
QCoro::Task<bool> openAccentColorDialog(Navigator& navigator, std::shared_ptr<AccentColorSetting> setting,
    std::optional<DynamicColors> dynamic, TimerSource& timers);

} // namespace couchwave
