#include "i18n/qml_translations.h"

#include "i18n/translation_settings.h"

#include <QLocale>
#include <QQmlEngine>

namespace couchwave {

QmlTranslations::QmlTranslations(TranslationSettings& settings, QObject* parent)
    : QmlTranslationGroups(settings, parent)
    , m_settings(settings)
{
    connect(&settings, &TranslationSettings::translationsChanged, this, [this] {
        ++m_revision;
        Q_EMIT changed();
    });
}

QString QmlTranslations::localeTag() const
{
    return couchwave::localeTag(m_settings.currentTranslations().locale());
}

bool QmlTranslations::rightToLeft() const
{
    return QLocale(localeTag()).textDirection() == Qt::RightToLeft;
}

QmlTranslations* QmlTranslations::create(QQmlEngine* engine, QJSEngine*)
{
    return new QmlTranslations(TranslationSettings::instance(), engine);
}

void QmlTranslations::registerSingleton(QmlTranslations* translations, const char* uri)
{
    qmlRegisterSingletonInstance(uri, 1, 0, "Tr", translations);
}

} // namespace couchwave
