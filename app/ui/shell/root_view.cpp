#include "ui/shell/root_view.h"

#include "core/free_heap.h"
#include "i18n/translation_settings.h"
#include "ui/controls/control_accessibility.h"
#include "ui/controls/icons.h"
#include "ui/media/media_tab_model.h"
#include "ui/shell/home_model.h"
#include "ui/shell/onboarding_model.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

Q_LOGGING_CATEGORY(lcRootView, "RootApp")

namespace couchwave {

namespace {

// The services' first steps (announcements, the first scan) are over by then.
constexpr int kSettleMs = 1000;
// A window that is shown but not drawn (mapped on another workspace, say) must not keep the
// server from starting: the services start by then whatever the frames.
constexpr int kFirstFrameLimitMs = 3000;

} // namespace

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
    const QUrl scene(QStringLiteral("qrc:/qt/qml/Couchwave/Ui/RootApp.qml"));
    {
        // The scene's modules are found and loaded on the engine's loader thread, which this
        // thread would only wait for; meanwhile it loads the graphics driver, which the first
        // window would otherwise load only once the scene is ready. The load below then
        // finishes the one already under way.
        QQmlComponent ahead(m_engine.get(), scene, QQmlComponent::Asynchronous);
        if (QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL)
            QOpenGLContext::supportsThreadedOpenGL();
        m_engine->load(scene);
    }
    QQuickWindow* shown = window();
    if (!shown) {
        qCWarning(lcRootView) << "The window could not be loaded";
        return false;
    }
    // Hidden, the window keeps neither its scene graph nor its graphics context until it goes.
    shown->setPersistentGraphics(false);
    shown->setPersistentSceneGraph(false);
    // The services start after the first frame, so that none of their work comes before it.
    // The signal comes from the render thread; the home model takes it on its own.
    connect(shown, &QQuickWindow::frameSwapped, &home, &HomeModel::afterFirstFrame, Qt::SingleShotConnection);
    QTimer::singleShot(kFirstFrameLimitMs, &home, &HomeModel::afterFirstFrame);
    // Start-up leaves much of the heap free behind it (the scene's compilation, the store's
    // and the identity's decoding), and so does a wave of nearby devices (their probes):
    // once the services run, and once the list has settled, it goes back to the system.
    m_trim.setSingleShot(true);
    m_trim.setInterval(kSettleMs);
    connect(&m_trim, &QTimer::timeout, this, releaseFreeHeap);
    connect(&home, &HomeModel::serverWarningChanged, this, [this, &home] {
        if (!home.servicesStarted() || m_startTrimmed)
            return;
        m_startTrimmed = true;
        m_trim.start();
    });
    if (MediaTabModel* media = home.mediaTab())
        connect(media, &MediaTabModel::changed, &m_trim, qOverload<>(&QTimer::start));
    return true;
}

QQuickWindow* RootView::window() const
{
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

} // namespace couchwave
