#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace couchwave {

class PreferencesStore;
class SettingsNotifier;
class TranslationSettings;

// The three-step introduction: which step shows, its animated moves and their guards, the
// wheel rules, the language choice and the single-flight finish.
class OnboardingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The welcome gate makes the onboarding's model.")
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(bool lastStep READ lastStep NOTIFY stepChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    Q_PROPERTY(bool finishing READ finishing NOTIFY finishingChanged)
    // The page's pager exists (set by the view); steps do not move without it.
    Q_PROPERTY(bool pagerAttached READ pagerAttached WRITE setPagerAttached NOTIFY pagerAttachedChanged)
    // "System", then every language by its own name; the index of the chosen one.
    Q_PROPERTY(QStringList languageNames READ languageNames NOTIFY languagesChanged)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY languagesChanged)
public:
    static constexpr int kStepCount = 3;

    using OnFinished = std::function<QCoro::Task<void>()>;
    using OnLanguageChanged = std::function<void()>;

    // `settings` and `texts` may be null (no language choice); given, they must outlive the
    // model. `onLanguageChanged` runs after a language was chosen and stored (the tray's labels).
    OnboardingModel(OnFinished onFinished, SettingsNotifier* settings = nullptr, TranslationSettings* texts = nullptr,
        OnLanguageChanged onLanguageChanged = nullptr, QObject* parent = nullptr);

    int step() const { return m_step; }
    int stepCount() const { return kStepCount; }
    bool lastStep() const { return m_step == kStepCount - 1; }
    bool animating() const { return m_animating; }
    bool finishing() const { return m_finishing; }
    bool pagerAttached() const { return m_pagerAttached; }
    void setPagerAttached(bool attached);
    QStringList languageNames() const;
    int languageIndex() const;

    // An animated move to `target`; false (nothing happens) while a move animates, without a
    // pager, for a step out of range or the current one. The view animates the move (and,
    // with alsoScroll, the page back to its top) and then calls stepAnimationDone().
    Q_INVOKABLE bool goToStep(int target, bool alsoScroll = false);
    // "Next": one step on, scrolling the page back to its top.
    Q_INVOKABLE void next();
    Q_INVOKABLE void stepAnimationDone();
    // The user swiped the pager to `index`.
    Q_INVOKABLE void swipedTo(int index);
    // A wheel or trackpad signal with Qt's angle deltas (negative y is down); true when the
    // page claims it, so that the outer scroll view does not also move.
    Q_INVOKABLE bool wheel(int angleDeltaX, int angleDeltaY, bool overPager, bool pageScrolledDown);
    // "Get started" and the close button; does nothing while finishing.
    Q_INVOKABLE void finish();
    QCoro::Task<void> runFinish();
    // Index 0 follows the system; the others are the languages in their fixed order.
    Q_INVOKABLE void selectLanguage(int index);
    QCoro::Task<void> chooseLanguage(int index);
    // Loads every language, so that the choice shows each by its own name.
    QCoro::Task<void> loadLanguageNames();

Q_SIGNALS:
    void stepChanged();
    void animatingChanged();
    void finishingChanged();
    void pagerAttachedChanged();
    void languagesChanged();
    // The view animates the pager to `target` over 700 ms (and the page to its top).
    void stepAnimationRequested(int target, bool alsoScroll);

private:
    void setStep(int step);
    void setFinishing(bool finishing);

    OnFinished m_onFinished;
    QPointer<SettingsNotifier> m_settings;
    QPointer<TranslationSettings> m_texts;
    OnLanguageChanged m_onLanguageChanged;
    int m_step = 0;
    bool m_animating = false;
    bool m_finishing = false;
    bool m_pagerAttached = false;
};

// The home route: the onboarding over the home page until "welcome_completed" is true.
class WelcomeGateModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wiring makes the welcome gate's model.")
    Q_PROPERTY(bool showWelcome READ showWelcome NOTIFY showWelcomeChanged)
    Q_PROPERTY(couchwave::OnboardingModel* onboarding READ onboarding CONSTANT)
public:
    // Reads the preference once, now; an absent preference shows the onboarding. `store`
    // (and `settings`, `texts` when given) must outlive the gate.
    WelcomeGateModel(PreferencesStore& store, SettingsNotifier* settings = nullptr,
        TranslationSettings* texts = nullptr, OnboardingModel::OnLanguageChanged onLanguageChanged = nullptr,
        QObject* parent = nullptr);
    ~WelcomeGateModel() override;

    bool showWelcome() const { return m_showWelcome; }
    OnboardingModel* onboarding() const { return m_onboarding.get(); }
    // Stores "welcome_completed" = true, then hides the onboarding; throws when the store fails.
    QCoro::Task<void> complete();

Q_SIGNALS:
    void showWelcomeChanged();

private:
    PreferencesStore& m_store;
    bool m_showWelcome;
    std::unique_ptr<OnboardingModel> m_onboarding;
};

} // namespace couchwave
