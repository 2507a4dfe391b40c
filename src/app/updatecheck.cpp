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
#include <QPointer>
#include <QTimer>

void TAppForm::CreateUpdateCheck()
{
    Check = std::make_shared<CheckState>();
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
    // the program is ending, the pending call is dropped and the worker goes on.
    setup.showImportant = [form = QPointer<TAppForm>(this)](const QString& text) {
        QCoreApplication* const application = QCoreApplication::instance();
        if (!application)
            return;  // the program has ended
        QMetaObject::invokeMethod(
            application,
            [&] {
                if (form)
                    form->ShowImportant(text);
            },
            Qt::BlockingQueuedConnection);
    };
    return setup;
}

void TAppForm::TimerCheckerTimer()
{
    if (!CheckerStarted) {
        CheckerStarted = true;
        TChecker::Start(Check, UpdateCheckSetup());
        return;
    }
    if (!Check->CheckDone.load(std::memory_order_acquire))
        return;
    TimerChecker->stop();
    if (Check->CheckConfirmed) {
        UpdateNotifications1->setEnabled(true);
        if (Check->ShowUpdateSetting == 0)
            UpdateNotifications1->setChecked(false);
    }
    if (Check->UpdateAvailable)
        NewVer =
            new TNewVer(desktop_, AppProduct(), Check->ServerVersion, Check->DownloadURL, this);
}

void TAppForm::UpdateNotifications1Click()
{
    const bool on = UpdateNotifications1->isChecked();
    try {
        if (on)
            ShowUpdateOn(*Check);
        else
            ShowUpdateOff(*Check);
    } catch (const std::exception& e) {
        UpdateNotifications1->setChecked(!on);  // the mark keeps showing what is stored
        ShowStandardError(desktop_, this, ExceptionText(e));
    }
}

void TAppForm::ShowImportant(const QString& text)
{
    desktop_.ShowMessage(this, Translate(QStringLiteral("IMPORTANT")), text, BoxIcon::Warning);
}
