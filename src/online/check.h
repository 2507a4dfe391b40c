#pragma once

// The background update check. Once per start a worker thread counts the launch in the per-user
// settings store, asks the maker's server for the current version (at most five answered contacts
// a day, none while update notices are off), keeps the answer, shows the server's important
// message if it carries one, and decides whether the update notice is due.

#include "online/settingsstore.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What a run needs from the program.
struct CheckSetup {
    QString appTitle;       // sent as "appname"; its MD5 names the settings file
    QString appVersion;     // sent as "version"
    QString host;           // the maker's web server, with an optional port
    QString storeFolder;    // the folder of the settings file
    QString today;          // today's date as text in the user's short date format
    int timeoutMs = 10000;  // for connecting, and again for the answer once connected
    // Shows the server's important message and returns once the user has closed it.
    std::function<void(const QString& text)> showImportant;
};

// What a run leaves for the interface. The worker writes CheckDone last, with release ordering;
// the interface reads the other fields only after it has seen CheckDone set (acquire ordering).
struct CheckState {
    std::atomic<bool> CheckDone = false;
    bool UpdateAvailable = false;
    // No contact was needed, or the server's answer was read.
    bool CheckConfirmed = false;
    int ShowUpdateSetting = 0;  // "ShowUpdate" as this run read it
    QString ServerVersion;
    QString DownloadURL;  // the stored one, replaced by the answer's
    qint64 LaunchCount = 0;
    // The store the run opened; the menu toggle writes through it after the run.
    std::optional<SettingsStore> RegSettings;
};

// The whole run, on the calling thread; sets state.CheckDone at its end, whatever happened.
void RunCheck(CheckState& state, const CheckSetup& setup);

// The update rule: the server names another version that reads as a number once its dots are
// removed, notices are on, and this is not the fifth answered contact of the day.
bool UpdateIsDue(const QString& serverVersion, const QString& appVersion, int showUpdate,
                 bool newDay, qint64 dailyCount);

// The worker: runs RunCheck on a thread of its own, which ends by itself, unjoined; it may still
// run when main returns. What it may touch: its own CheckState (shared) and copy of the setup, the
// settings file and the system facts the request reports, libcurl with the TLS library, and the
// check's error record, logging category and test certificate authority, which are made once and
// never destroyed; the interface only through setup.showImportant, which must do nothing once the
// window is gone. Since exit() tears down the TLS library and Qt's globals under it, the program
// ends without exit() while Running() says so (see main).
class TChecker {
public:
    static void Start(std::shared_ptr<CheckState> state, CheckSetup setup);
    // True from Start until the worker has let go of everything it touches.
    static bool Running();

private:
    static void Execute(CheckState& state, const CheckSetup& setup);
};

// Store "ShowUpdate" as 0 or 1 through the run's store. Throw Error when it was not opened or
// cannot be written.
void ShowUpdateOff(CheckState& state);
void ShowUpdateOn(CheckState& state);

// Today's date in the user's short date format.
QString TodayText();
