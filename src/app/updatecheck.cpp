// The main window's part in the update check: the timer that starts the worker and picks up its
// result, the menu item "Update Notifications" and the important message box.

#include "app/appform.h"
#include "app/newversion.h"
#include "core/error.h"
#include "core/identity.h"
#include "desktop/desktop.h"
#include "lang/language.h"
#include "online/check.h"
#include "online/webhost.h"
#include "platform/appdata.h"

#include <QAction>
#include <QApplication>
#include <QSemaphore>
#include <QTimer>

#include <mutex>

// The worker's way to the window: the window while it lives, null from its destructor on.
struct ImportantGate {
    std::mutex mutex;
    TAppForm* form = nullptr;
};

namespace {

// Releases the worker that waits for the box once the call that shows it is gone: run, or dropped
// unrun with the window.
struct BoxClosed {
    explicit BoxClosed(std::shared_ptr<QSemaphore> semaphore) : semaphore_(std::move(semaphore)) {}
    ~BoxClosed() { semaphore_->release(); }
    BoxClosed(const BoxClosed&) = delete;
    BoxClosed& operator=(const BoxClosed&) = delete;

private:
    std::shared_ptr<QSemaphore> semaphore_;
};

}  // namespace

void TAppForm::CreateUpdateCheck()
{
    check_ = std::make_shared<CheckState>();
    importantGate_ = std::make_shared<ImportantGate>();
    importantGate_->form = this;
    TimerChecker = new QTimer(this);
    TimerChecker->setObjectName(QStringLiteral("TimerChecker"));
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);
    TimerChecker->start();
    connect(UpdateNotifications1, &QAction::triggered, this, &TAppForm::UpdateNotifications1Click);
}

CheckSetup TAppForm::UpdateCheckSetup()
{
    CheckSetup setup;
    setup.appTitle = AppTitle();
    setup.appVersion = AppVersion();
    setup.host = ServerHost();
    if (const QString config = platform::RoamingAppDataFolder(); !config.isEmpty())
        setup.storeFolder = config + u'/' + AppCompany() + u'/' + AppProduct();
    setup.today = TodayText();
    // Windows live on this thread: the worker hands the box over and waits for its close. Once
    // the window is gone, nothing is shown and the worker goes on.
    setup.showImportant = [gate = importantGate_](const QString& text) {
        auto semaphore = std::make_shared<QSemaphore>();
        {
            const std::lock_guard lock(gate->mutex);
            if (!gate->form)
                return;
            QMetaObject::invokeMethod(
                gate->form,
                [form = gate->form, text, closed = std::make_shared<BoxClosed>(semaphore)] {
                    form->ShowImportant(text);
                },
                Qt::QueuedConnection);
        }
        semaphore->acquire();
    };
    return setup;
}

void TAppForm::TimerCheckerTimer()
{
    if (!CheckerStarted) {
        CheckerStarted = true;
        TChecker::Start(check_, UpdateCheckSetup());
        return;
    }
    if (!check_->CheckDone.load(std::memory_order_acquire))
        return;
    TimerChecker->stop();
    if (check_->CheckConfirmed) {
        UpdateNotifications1->setEnabled(true);
        if (check_->ShowUpdateSetting == 0)
            UpdateNotifications1->setChecked(false);
    }
    if (check_->UpdateAvailable)
        NewVer =
            new TNewVer(desktop_, AppProduct(), check_->ServerVersion, check_->DownloadURL, this);
}

void TAppForm::UpdateNotifications1Click()
{
    const bool on = UpdateNotifications1->isChecked();
    try {
        if (on)
            ShowUpdateOn(*check_);
        else
            ShowUpdateOff(*check_);
    } catch (const std::exception& e) {
        UpdateNotifications1->setChecked(!on);  // the mark keeps showing what is stored
        ShowStandardError(desktop_, this, ExceptionText(e));
    }
}

void TAppForm::CloseImportantGate()
{
    if (!importantGate_)
        return;
    const std::lock_guard lock(importantGate_->mutex);
    importantGate_->form = nullptr;
}

void TAppForm::ShowImportant(const QString& text)
{
    desktop_.ShowMessage(this, Translate(QStringLiteral("IMPORTANT")), text, BoxIcon::Warning);
}
