#include "ui/settings/accent_color_dialog.h"

#include "core/detached_task.h"
#include "core/notifier.h"
#include "ui/settings/accent_color_setting.h"
#include "ui/controls/theme.h"
#include "ui/shell/navigator.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace couchwave {
namespace {

Q_LOGGING_CATEGORY(lcAccentColor, "AccentColorDialog")

// A write that fails (the store refuses after a reset) leaves the colour as it was; the
// dialog has nothing better to do than say so in the log.
QCoro::Task<bool> writeColor(std::shared_ptr<AccentColorSetting> setting, std::optional<QColor> color)
{
    try {
        auto writing = setting->setPrimaryColor(color);
        co_await writing;
        co_return true;
    } catch (const std::exception& e) {
        qCWarning(lcAccentColor) << "Could not store the accent colour:" << e.what();
        co_return false;
    }
}

} // namespace

QString colorHexCode(const QColor& color)
{
    return QStringLiteral("%1").arg(color.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<QColor> parseColorHex(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = code.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return QColor::fromRgb(QRgb(0xFF000000u | match.captured(1).toUInt(nullptr, 16)));
}

QColor wheelColor(QPointF fromCentre, qreal radius, qreal value)
{
    const qreal distance = std::hypot(fromCentre.x(), fromCentre.y());
    const qreal saturation = radius > 0 ? std::min<qreal>(1, distance / radius) : 0;
    qreal degrees = std::atan2(-fromCentre.y(), fromCentre.x()) * 180 / std::numbers::pi;
    if (degrees < 0)
        degrees += 360;
    return QColor::fromHsvF(float(std::fmod(degrees, 360) / 360), float(saturation), float(std::clamp<qreal>(value, 0, 1)));
}

QPointF wheelPoint(const QColor& color, qreal radius)
{
    const QColor hsv = color.toHsv();
    const qreal angle = std::max<qreal>(0, hsv.hsvHueF()) * 2 * std::numbers::pi;
    const qreal distance = hsv.hsvSaturationF() * radius;
    return {distance * std::cos(angle), -distance * std::sin(angle)};
}

AccentColorModel::AccentColorModel(std::shared_ptr<AccentColorSetting> setting, std::optional<DynamicColors> dynamic,
    TimerSource& timers, QObject* parent)
    : QObject(parent)
    , m_setting(std::move(setting))
    , m_dynamic(std::move(dynamic))
    , m_timers(timers)
{
    // A change from elsewhere is shown at once. Our own writes land in order, so the
    // setting holds an earlier choice of ours until the last of them has landed.
    connect(&m_setting->changes(), &NotifierBase::stateChanged, this, [this] {
        if (!m_interval && m_writing == 0)
            m_shown.reset();
        Q_EMIT changed();
    });
}

AccentColorModel::~AccentColorModel() = default;

AccentColorModel::Choice AccentColorModel::choice() const
{
    return m_shown ? *m_shown : m_setting->primaryColor();
}

QColor AccentColorModel::color() const
{
    return themeSeed(choice(), m_dynamic);
}

bool AccentColorModel::dynamic() const
{
    return !choice().has_value();
}

void AccentColorModel::store(Choice chosen)
{
    ++m_writing;
    runDetached(storeShown(chosen), lcAccentColor(), QStringLiteral("Storing the accent colour failed:"));
}

QCoro::Task<void> AccentColorModel::storeShown(Choice chosen)
{
    QPointer<AccentColorModel> self(this);
    auto storing = writeColor(m_setting, chosen);
    const bool stored = co_await storing;
    if (!self)
        co_return;
    // With the last write landed the setting holds the last choice; after a refused one
    // the dialog goes back to what the setting holds.
    if (--m_writing == 0 && (!stored || !m_interval)) {
        m_shown.reset();
        Q_EMIT changed();
    }
}

void AccentColorModel::pick(const QColor& color)
{
    if (m_finished)
        return;
    m_interval.reset();
    m_unwritten.reset();
    m_shown = color.toRgb();
    store(*m_shown);
    Q_EMIT changed();
}

bool AccentColorModel::pickHex(const QString& text)
{
    const std::optional<QColor> color = parseColorHex(text);
    if (!color)
        return false;
    if (color->rgb() != this->color().rgb() || dynamic())
        pick(*color);
    return true;
}

void AccentColorModel::drag(const QColor& color)
{
    if (m_finished)
        return;
    const QColor dragged = color.toRgb();
    m_shown = dragged;
    Q_EMIT changed();
    if (m_interval) {
        m_unwritten = dragged;
        return;
    }
    store(dragged);
    // The interval's end is handled after the timer's own call has returned, since it may
    // start the next interval in place of the timer that fired.
    m_interval = m_timers.start(kDragWriteInterval, [self = QPointer(this)] {
        QMetaObject::invokeMethod(
            self, [self] { if (self) self->writeDragged(); }, Qt::QueuedConnection);
    });
}

void AccentColorModel::writeDragged()
{
    m_interval.reset();
    if (!m_unwritten)
        return;
    const QColor color = *std::exchange(m_unwritten, std::nullopt);
    drag(color);
}

void AccentColorModel::release(const QColor& color)
{
    pick(color);
}

void AccentColorModel::toggleDynamic()
{
    if (m_finished)
        return;
    m_interval.reset();
    m_unwritten.reset();
    m_shown = dynamic() ? Choice(QColor::fromRgba(kDefaultSeedColor)) : Choice();
    store(*m_shown);
    Q_EMIT changed();
}

void AccentColorModel::finish(bool keep)
{
    m_interval.reset();
    if (const std::optional<QColor> unwritten = std::exchange(m_unwritten, std::nullopt); keep && unwritten)
        store(*unwritten);
    m_finished = true;
}

QCoro::Task<bool> openAccentColorDialog(Navigator& navigator, std::shared_ptr<AccentColorSetting> setting,
    std::optional<DynamicColors> dynamic, TimerSource& timers)
{
    const std::optional<QColor> opening = setting->primaryColor();
    auto model = std::make_unique<AccentColorModel>(setting, std::move(dynamic), timers);
    // The route owns the model, which lives on through the dialog's closing transition.
    const QPointer<AccentColorModel> dialogModel = model.get();
    auto opened = navigator.open<bool>(Route::dialog(QStringLiteral("AccentColorDialog")).withModel(std::move(model)));
    const std::optional<bool> answer = co_await opened.result;
    const bool kept = answer.value_or(false);
    if (dialogModel)
        dialogModel->finish(kept);
    if (kept)
        co_return true;
    auto restoring = writeColor(setting, opening);
    co_await restoring;
    co_return false;
}

} // namespace couchwave
