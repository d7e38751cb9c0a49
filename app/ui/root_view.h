#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace couchwave {

class QmlTranslations;
class TranslationSettings;

// The window of the application: a QML engine with the texts object and the module
// `Couchwave.Ui`, running RootApp.
class RootView : public QObject
{
    Q_OBJECT
public:
    explicit RootView(TranslationSettings& translations, QObject* parent = nullptr);
    ~RootView() override;

    // Creates the window (hidden); false with the errors logged when it cannot be loaded.
    bool load();
    QQuickWindow* window() const;
    QQmlApplicationEngine& engine() { return *m_engine; }

private:
    std::unique_ptr<QmlTranslations> m_texts;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace couchwave
