#include "ui/root_view.h"

#include "i18n/qml_translations.h"
#include "i18n/translation_settings.h"

#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcRootView, "RootApp")

namespace couchwave {

RootView::RootView(TranslationSettings& translations, QObject* parent)
    : QObject(parent)
    , m_texts(std::make_unique<QmlTranslations>(translations))
{
    // The style can be chosen only once per process, before any Controls import.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled)
    QmlTranslations::registerSingleton(m_texts.get());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

RootView::~RootView()
{
    // The engine's objects read the texts object: they go first.
    m_engine.reset();
}

bool RootView::load()
{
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
