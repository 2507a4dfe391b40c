/*
 * Runs the update check. RunCheck opens the settings file, counts the launch for this version and
 * restores the stored download address. It then either skips the server (notices off, or
 * DailyContacts contacts already today) or calls AskServer, which posts over HTTPS, stores the
 * day's count and the answer's version and address, and shows any important message. Exceptions
 * from opening the store and from AskServer go to the error record instead of leaving the run, and
 * CheckDone is set last. TChecker::Start runs the same on a detached thread and tracks it in a
 * global worker count.
 */
#include "online/check.h"

#include "core/error.h"
#include "core/text.h"
#include "online/checkerrors.h"
#include "online/digest.h"
#include "online/postform.h"
#include "online/scramble.h"
#include "online/systemidentity.h"
#include "online/tagvalue.h"

#include <QDate>
#include <QLocale>

#include <cxxabi.h>

#include <cstdlib>
#include <thread>
#include <typeinfo>

namespace {

const QString Section = QStringLiteral("Settings");
// Example: LastUpdateCheck equals today and LastUpdateCheckCount is 5, so RunCheck does not
// contact the server again until the date text changes.
constexpr int DailyContacts = 5;
// The longest values taken from an answer; a longer one is no version or address at all.
constexpr qsizetype MaxVersionLength = 64;
constexpr qsizetype MaxAddressLength = 2048;

// Demangles the exception's dynamic type through the C++ ABI. When demangling fails (status not
// 0), the raw mangled name is used, and std::free of the null result does nothing.
QString TypeName(const std::exception& e)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 ? name : typeid(e).name());
    std::free(name);
    return text;
}

// Without an open store, every read gives its fallback, so the run behaves like a first launch
// with notices on.
QString ReadSetting(const CheckState& state, const QString& name, const QString& fallback)
{
    return state.RegSettings ? state.RegSettings->ReadString(Section, name, fallback) : fallback;
}

int ReadNumber(const CheckState& state, const QString& name, int fallback)
{
    return state.RegSettings ? state.RegSettings->ReadInteger(Section, name, fallback) : fallback;
}

void WriteSetting(const CheckState& state, const QString& name, const QString& value)
{
    // Writes throw when there is no store. RunCheck and AskServer wrap them in Guarded, while
    // ShowUpdateOff/On let the Error reach their caller.
    if (!state.RegSettings)
        throw Error(QStringLiteral("The settings store is not open"));
    state.RegSettings->WriteString(Section, name, value);
}

// A step whose failure changes nothing but itself.
template <class Step>
void Guarded(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

// Posts over HTTPS. Returns the body, or nothing when no answer came; a failure is noted and
// never followed by the same post in the clear, which would tell anyone on the way all it holds.
QString Exchange(const CheckSetup& setup, const QStringList& lines)
{
    // On failure the text goes to the error record and the empty return makes AskServer stop at
    // its flag check.
    try {
        return PostForm(QStringLiteral("https://") + setup.host + QStringLiteral("/php/check2.php"),
                        lines, setup.timeoutMs);
    } catch (const std::exception& e) {
        AddCheckError(QStringLiteral("HTTPS Response:\r") + ExceptionText(e));
        return {};
    }
}

// Asks the server and, when its answer is good, keeps it.
void AskServer(CheckState& state, const CheckSetup& setup, const QString& lastDate,
               qint64 lastCount)
{
    const QStringList request = {
        QStringLiteral("cmd=check"),
        QStringLiteral("appname=") + setup.appTitle,
        QStringLiteral("version=") + setup.appVersion,
        QStringLiteral("os=") + OsDescription(),
        QStringLiteral("local=") + LocaleCode(),
        QStringLiteral("guid=") + GetMachineGuid(),
        QStringLiteral("howmany=") + QString::number(state.LaunchCount),
    };
    const QString body = Exchange(setup, request);
    const QStringList answer = SplitLines(body);
    // The flag check below also sees errors noted earlier in this run (a store that failed to
    // open), so such a run keeps no answer.
    if (body.startsWith(QStringLiteral("ERROR")))
        AddCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
    if (CheckErrorFlag())
        return;

    const bool newDay = lastDate != setup.today;
    // Counts only answered contacts, since an earlier failure returned above. Example: same date
    // with lastCount 3 gives 4; a new date gives 1.
    const qint64 dailyCount = newDay ? 1 : lastCount + 1;
    Guarded([&] {
        WriteSetting(state, QStringLiteral("LastUpdateCheck"), setup.today);
        WriteSetting(state, QStringLiteral("LastUpdateCheckCount"), QString::number(dailyCount));
    });
    if (answer.size() > 0) {
        state.ServerVersion =
            BoundedValue(ExtractTagValue(answer[0], QStringLiteral("version")), MaxVersionLength);
        Guarded(
            [&] { WriteSetting(state, QStringLiteral("CurrentVersion"), state.ServerVersion); });
    }
    if (answer.size() > 1) {
        state.DownloadURL =
            BoundedValue(ExtractTagValue(answer[1], QStringLiteral("url")), MaxAddressLength);
        Guarded([&] {
            // Stored scrambled with ScrambleSeed; RunCheck unscrambles it with the same seed on
            // the next start.
            WriteSetting(state, QStringLiteral("CurrentURL"),
                         ScrambleHex(state.DownloadURL, ScrambleSeed));
        });
    }
    const QString important =
        answer.size() > 5 ? ExtractTagValue(answer[5], QStringLiteral("important")) : QString();
    // Set before showImportant, which blocks until the user closes the message.
    state.CheckConfirmed = true;
    if (!Trimmed(important).isEmpty())
        setup.showImportant(ShownServerText(important));
    if (UpdateIsDue(state.ServerVersion, setup.appVersion, state.ShowUpdateSetting, newDay,
                    dailyCount))
        state.UpdateAvailable = true;
}

}  // namespace

void RunCheck(CheckState& state, const CheckSetup& setup)
{
    ClearCheckErrors();
    try {
        if (setup.storeFolder.isEmpty())
            throw Error(QStringLiteral("There is no folder for the settings"));
        // Example: storeFolder "/data" gives "/data/" followed by 32 hex digits and ".ini".
        state.RegSettings.emplace(setup.storeFolder + u'/' + MD5Hex(setup.appTitle) +
                                  QStringLiteral(".ini"));
    } catch (const std::exception&) {
        // The run goes on; reads fall back to defaults and writes are swallowed by Guarded.
        AddCheckError(QStringLiteral("Error: Registry open problem!"));
    }

    const QString lastDate = ReadSetting(state, QStringLiteral("LastUpdateCheck"), QString());
    const int lastCount = ReadNumber(state, QStringLiteral("LastUpdateCheckCount"), 0);
    const QString installed = ReadSetting(state, QStringLiteral("InstalledVersion"), QString());
    // The launches are counted per version: an upgrade starts the count again.
    state.LaunchCount = installed == setup.appVersion
                            ? qint64(ReadNumber(state, QStringLiteral("HowMany"), 0)) + 1
                            : 1;
    // A store that cannot be written must not keep the run from ending.
    Guarded([&] {
        WriteSetting(state, QStringLiteral("HowMany"), QString::number(state.LaunchCount));
    });
    Guarded([&] { WriteSetting(state, QStringLiteral("InstalledVersion"), setup.appVersion); });
    const QString storedUrl = ReadSetting(state, QStringLiteral("CurrentURL"), QString());
    if (!storedUrl.isEmpty())
        state.DownloadURL = UnscrambleHex(storedUrl, ScrambleSeed);
    // A missing key means notices are on.
    state.ShowUpdateSetting = ReadNumber(state, QStringLiteral("ShowUpdate"), 1);

    // A skipped contact still counts as confirmed, so the interface does not treat it as a
    // failure.
    if (state.ShowUpdateSetting == 0 || (lastDate == setup.today && lastCount >= DailyContacts)) {
        state.CheckConfirmed = true;  // the server is not asked
    } else {
        try {
            AskServer(state, setup, lastDate, lastCount);
        } catch (const std::exception& e) {
            AddCheckError(TypeName(e) + QStringLiteral(" Error:\r") + ExceptionText(e));
        }
    }
    // Release ordering publishes every field written above to a reader that loads CheckDone with
    // acquire.
    state.CheckDone.store(true, std::memory_order_release);
}

bool UpdateIsDue(const QString& serverVersion, const QString& appVersion, int showUpdate,
                 bool newDay, qint64 dailyCount)
{
    QString number = serverVersion;
    number.remove(u'.');
    // Versions compare as text, so any difference counts, not only a higher one. Example: "2.1"
    // against "2.0" with notices on, same day and dailyCount 4 gives true; dailyCount 5 gives
    // false.
    return serverVersion != appVersion && ToWholeNumber(number) && showUpdate == 1 &&
           (newDay || dailyCount < DailyContacts);
}

namespace {

std::atomic<int> RunningWorkers = 0;

}  // namespace

void TChecker::Start(std::shared_ptr<CheckState> state, CheckSetup setup)
{
    // Incremented before the thread exists, so Running() is true from Start on; the catch undoes
    // it when the thread cannot be created.
    RunningWorkers.fetch_add(1);
    try {
        std::thread([state = std::move(state), setup = std::move(setup)]() mutable {
            Execute(*state, setup);
            // State and setup are released before the decrement, so Running() turns false only
            // after the worker holds nothing.
            state.reset();
            setup = CheckSetup();
            RunningWorkers.fetch_sub(1);
        }).detach();
    } catch (...) {
        RunningWorkers.fetch_sub(1);
        throw;
    }
}

bool TChecker::Running()
{
    return RunningWorkers.load() > 0;
}

void TChecker::Execute(CheckState& state, const CheckSetup& setup)
{
    // Reset so a reader cannot take an earlier run's result for this one.
    state.CheckDone.store(false, std::memory_order_relaxed);
    RunCheck(state, setup);
}

void ShowUpdateOff(CheckState& state)
{
    WriteSetting(state, QStringLiteral("ShowUpdate"), QStringLiteral("0"));
}

void ShowUpdateOn(CheckState& state)
{
    WriteSetting(state, QStringLiteral("ShowUpdate"), QStringLiteral("1"));
}

QString TodayText()
{
    // Any change in the system's short date format also makes the text differ from the stored
    // LastUpdateCheck, which counts as a new day.
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}
