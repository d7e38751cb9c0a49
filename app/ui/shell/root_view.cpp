#include "ui/shell/root_view.h"

#include "i18n/translation_settings.h"
#include "ui/controls/control_accessibility.h"
#include "ui/controls/icons.h"
#include "ui/shell/home_model.h"
#include "ui/shell/onboarding_model.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcRootView, "RootApp")

namespace couchwave {

RootView::RootView(const WindowObjects& objects, QObject* parent)
    : QObject(parent)
{
    // The style can be chosen only once per process, before any Controls import.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled)
    installControlAccessibility();
    loadIconFont();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    giveToEngine(*m_engine, objects);
    TranslationSettings& translations = objects.texts;
    // Widgets and platform dialogs follow the language's direction as the screens do.
    auto applyDirection = [&translations] {
        QGuiApplication::setLayoutDirection(
            QLocale(localeTag(translations.currentTranslations().locale())).textDirection());
    };
    connect(&translations, &TranslationSettings::translationsChanged, this, applyDirection);
    applyDirection();
}

RootView::~RootView() = default;

bool RootView::load(HomeModel& home, WelcomeGateModel* welcome)
{
    QVariantMap properties{{QStringLiteral("homeModel"), QVariant::fromValue(&home)}};
    if (welcome)
        properties.insert(QStringLiteral("welcomeModel"), QVariant::fromValue(welcome));
    m_engine->setInitialProperties(properties);
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Couchwave/Ui/RootApp.qml")));
    if (!window()) {
        qCWarning(lcRootView) << "The window could not be loaded";
        return false;
    }
    return true;
}

QQuickWindow* RootView::window() const
{
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

} // namespace couchwave
