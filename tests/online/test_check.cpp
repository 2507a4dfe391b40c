// The update check's run, against a real local server and a real settings file.

#include "online/check.h"
#include "online/checkerrors.h"
#include "online/digest.h"
#include "online/postform.h"
#include "online/scramble.h"
#include "online/systemidentity.h"
#include "online/tagvalue.h"
#include "peakmemory.h"
#include "servertest.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

using Tls = TestServer::Tls;

// Both are in the store's date form. setup_.today is set to Today, so a stored Yesterday counts as
// an earlier day.
const QString Today = QStringLiteral("17.12.26");
const QString Yesterday = QStringLiteral("16.12.26");
// The title is sent as appname and also names the store file, through its MD5 in StorePath.
const QString Title = QStringLiteral("KESTRIX - Plarion");
// The answer gives version 2.0, which differs from the setup's 1.1, and an address. Its important
// element is empty, so no message is shown.
const QByteArray NewerAnswer =
    "<version>2.0</version>\r\n<url>https://example.org/get</url>\r\n<a></a>\r\n\r\n\r\n"
    "<important></important>";

// The fields of a form body as name and value, in order.
QList<std::pair<QString, QString>> Fields(QByteArray body)
{
    // QUrlQuery does not read '+' as a space, so it is turned into "%20" before decoding. The body
    // is taken by value, so the caller's bytes are left unchanged.
    body.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(body)).queryItems(QUrl::FullyDecoded);
}

class CheckTest : public ServerTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first: it resets the server and trusts its certificate authority
        // before this setup reads server->Host().
        ServerTest::SetUp();
        setup_.appTitle = Title;
        setup_.appVersion = QStringLiteral("1.1");
        setup_.host = server->Host();
        // The store lives under the temporary folder. Every test therefore starts with no settings
        // file.
        setup_.storeFolder = dir_.filePath(QStringLiteral("config/KESTRIX/Plarion"));
        setup_.today = Today;
        setup_.timeoutMs = 2000;
        // Each message must be shown before CheckDone is set. The messages are collected for the
        // tests to compare.
        setup_.showImportant = [this](const QString& text) {
            EXPECT_FALSE(state_.CheckDone.load());
            shown_ << text;
        };
    }
    // Hides the base version and always answers with status 200 on any scheme.
    static void Answer(const QByteArray& body) { ServerTest::Answer(200, body); }

    // Recomputes the store file's name as the check must form it: the folder, then the MD5 hex of
    // the title, then ".ini".
    QString StorePath() const
    {
        return setup_.storeFolder + u'/' + MD5Hex(Title) + QStringLiteral(".ini");
    }
    SettingsStore Store() const { return SettingsStore(StorePath()); }
    // Absent keys read as "(missing)". That keeps them apart from values stored as empty, which
    // read as QString().
    QString Stored(const char* name) const
    {
        return Store().ReadString(QStringLiteral("Settings"), QString::fromLatin1(name),
                                  QStringLiteral("(missing)"));
    }
    void Store(const char* name, const QString& value) const
    {
        Store().WriteString(QStringLiteral("Settings"), QString::fromLatin1(name), value);
    }

    // Runs on the fixture's state_. Tests needing a second run in one test use a new CheckState
    // with RunCheck directly.
    void Run()
    {
        RunCheck(state_, setup_);
        EXPECT_TRUE(state_.CheckDone.load());
    }

    QTemporaryDir dir_;
    CheckSetup setup_;
    CheckState state_;
    QStringList shown_;
};

TEST_F(CheckTest, FirstRunEverAsksAndRaisesTheNotice)
{
    Answer(NewerAnswer);
    Run();
    const auto requests = server->Requests();
    // Exactly one request must be made, over https, to the check path.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].scheme, QStringLiteral("https"));
    EXPECT_EQ(requests[0].path, QStringLiteral("/php/check2.php"));
    const auto fields = Fields(requests[0].body);
    // QList equality compares order, so the fields must also arrive in this order.
    const QList<std::pair<QString, QString>> expected = {
        {QStringLiteral("cmd"), QStringLiteral("check")},
        {QStringLiteral("appname"), Title},
        {QStringLiteral("version"), QStringLiteral("1.1")},
        {QStringLiteral("os"), OsDescription()},
        {QStringLiteral("local"), LocaleCode()},
        {QStringLiteral("guid"), GetMachineGuid()},
        {QStringLiteral("howmany"), QStringLiteral("1")},
    };
    EXPECT_EQ(fields, expected);

    EXPECT_TRUE(state_.CheckConfirmed);
    EXPECT_TRUE(state_.UpdateAvailable);
    // With no stored ShowUpdate, the setting reads as 1, but nothing is written for it; the stored
    // key stays missing.
    EXPECT_EQ(state_.ShowUpdateSetting, 1);
    EXPECT_EQ(state_.LaunchCount, 1);
    EXPECT_EQ(state_.ServerVersion, QStringLiteral("2.0"));
    EXPECT_EQ(state_.DownloadURL, QStringLiteral("https://example.org/get"));
    EXPECT_EQ(Stored("HowMany"), QStringLiteral("1"));
    EXPECT_EQ(Stored("InstalledVersion"), QStringLiteral("1.1"));
    EXPECT_EQ(Stored("LastUpdateCheck"), Today);
    EXPECT_EQ(Stored("LastUpdateCheckCount"), QStringLiteral("1"));
    EXPECT_EQ(Stored("CurrentVersion"), QStringLiteral("2.0"));
    // The address is stored scrambled with ScrambleSeed, while state_.DownloadURL holds it plain.
    EXPECT_EQ(Stored("CurrentURL"),
              ScrambleHex(QStringLiteral("https://example.org/get"), ScrambleSeed));
    EXPECT_EQ(Stored("ShowUpdate"), QStringLiteral("(missing)"));
    EXPECT_TRUE(shown_.isEmpty());
    EXPECT_FALSE(CheckErrorFlag());
}

TEST_F(CheckTest, LaunchesAreCountedPerVersion)
{
    Store("InstalledVersion", QStringLiteral("1.1"));
    Store("HowMany", QStringLiteral("7"));
    Run();
    // With the same version stored, the count of 7 goes up by one. The last field, howmany,
    // carries 8.
    EXPECT_EQ(Fields(server->Requests().at(0).body).last().second, QStringLiteral("8"));

    server->Reset();
    // A stored version that differs from the running 1.1 restarts the count at 1 and then stores
    // 1.1.
    Store("InstalledVersion", QStringLiteral("1.0"));  // an upgrade
    CheckState again;
    RunCheck(again, setup_);
    EXPECT_EQ(again.LaunchCount, 1);
    EXPECT_EQ(Fields(server->Requests().at(0).body).last(),
              std::make_pair(QStringLiteral("howmany"), QStringLiteral("1")));
    EXPECT_EQ(Stored("HowMany"), QStringLiteral("1"));
    EXPECT_EQ(Stored("InstalledVersion"), QStringLiteral("1.1"));
}

struct DayCase {
    const char* label;
    // Chooses whether Today or Yesterday is stored as LastUpdateCheck.
    bool today;  // the stored date is today's, else yesterday's
    int storedCount;
    // Whether a request must reach the server.
    bool contacted;
    // The LastUpdateCheckCount expected after the run.
    int newCount;
    // Whether UpdateAvailable must be set.
    bool notice;
};

// Prints only the label in test output, in place of the struct's raw bytes.
void PrintTo(const DayCase& c, std::ostream* os)
{
    *os << c.label;
}

class CheckDailyCount : public CheckTest, public testing::WithParamInterface<DayCase> {};

TEST_P(CheckDailyCount, AtMostFiveAnsweredContactsADay)
{
    const DayCase& c = GetParam();
    Answer(NewerAnswer);
    Store("LastUpdateCheck", c.today ? Today : Yesterday);
    Store("LastUpdateCheckCount", QString::number(c.storedCount));
    Run();
    EXPECT_EQ(server->Requests().size(), c.contacted ? 1u : 0u);
    EXPECT_EQ(Stored("LastUpdateCheckCount"), QString::number(c.newCount));
    // The stored date moves to today on contact. Without contact it stays Yesterday only when
    // Yesterday was stored.
    EXPECT_EQ(Stored("LastUpdateCheck"), c.contacted || c.today ? Today : Yesterday);
    // Every case counts as confirmed, including the one where no contact is made.
    EXPECT_TRUE(state_.CheckConfirmed);
    EXPECT_EQ(state_.UpdateAvailable, c.notice);
}

// A stored count of 2 or 3 today makes the third or fourth contact and raises the notice. Count 4
// makes a fifth contact that raises no notice. Count 5 makes no contact. On a new day the count
// restarts at 1, whether 5 or 9 was stored.
INSTANTIATE_TEST_SUITE_P(Days, CheckDailyCount,
                         testing::Values(DayCase{"Third", true, 2, true, 3, true},
                                         DayCase{"Fourth", true, 3, true, 4, true},
                                         DayCase{"FifthRaisesNone", true, 4, true, 5, false},
                                         DayCase{"SixthIsNotMade", true, 5, false, 5, false},
                                         DayCase{"NewDay", false, 5, true, 1, true},
                                         DayCase{"NewDayAfterMany", false, 9, true, 1, true}),
                         [](const testing::TestParamInfo<DayCase>& param) {
                             return param.param.label;
                         });

struct ShowUpdateCase {
    const char* label;
    const char* stored;
    int setting;
    bool contacted;
    bool notice;
};

void PrintTo(const ShowUpdateCase& c, std::ostream* os)
{
    *os << c.label;
}

class CheckShowUpdate : public CheckTest, public testing::WithParamInterface<ShowUpdateCase> {};

TEST_P(CheckShowUpdate, Setting)
{
    const ShowUpdateCase& c = GetParam();
    Answer(NewerAnswer);
    // The stored text is written as is. The setting it reads as is compared against the case.
    Store("ShowUpdate", QString::fromLatin1(c.stored));
    Run();
    EXPECT_EQ(state_.ShowUpdateSetting, c.setting);
    EXPECT_EQ(server->Requests().size(), c.contacted ? 1u : 0u);
    EXPECT_TRUE(state_.CheckConfirmed);
    EXPECT_EQ(state_.UpdateAvailable, c.notice);
}

// "0" turns off both contact and notice, and text that is not a number reads as 1. "2" still
// contacts the server but never raises the notice.
INSTANTIATE_TEST_SUITE_P(
    Values, CheckShowUpdate,
    testing::Values(ShowUpdateCase{"Off", "0", 0, false, false},
                    ShowUpdateCase{"On", "1", 1, true, true},
                    ShowUpdateCase{"TextReadsAsOn", "abc", 1, true, true},
                    ShowUpdateCase{"TwoAsksButNeverTells", "2", 2, true, false}),
    [](const testing::TestParamInfo<ShowUpdateCase>& param) { return param.param.label; });

TEST_F(CheckTest, OnlyAnotherNumericVersionRaisesTheNotice)
{
    // The answer names the running version, so there is no notice.
    Answer("<version>1.1</version>");
    Run();
    EXPECT_FALSE(state_.UpdateAvailable);

    // "2.0a" differs from 1.1 but is not numeric, so it raises no notice. It is still stored as
    // CurrentVersion.
    Answer("<version>2.0a</version>");
    CheckState lettered;
    RunCheck(lettered, setup_);
    EXPECT_FALSE(lettered.UpdateAvailable);
    EXPECT_EQ(Stored("CurrentVersion"), QStringLiteral("2.0a"));
}

TEST_F(CheckTest, ErrorAnswerStoresNothing)
{
    // An answer that starts with "ERROR:" overrides the version that follows it. Nothing is
    // confirmed or stored, and the error text is set.
    Answer("ERROR: unknown application\r\n<version>2.0</version>");
    Run();
    EXPECT_FALSE(state_.CheckConfirmed);
    EXPECT_FALSE(state_.UpdateAvailable);
    EXPECT_EQ(state_.ServerVersion, QString());
    EXPECT_EQ(Stored("LastUpdateCheck"), QStringLiteral("(missing)"));
    EXPECT_EQ(Stored("CurrentVersion"), QStringLiteral("(missing)"));
    EXPECT_EQ(CheckErrorText(), QStringLiteral("INVALIDSERVERRESPONSE"));
}

TEST_F(CheckTest, EmptyAnswerCountsTheContactOnly)
{
    // An empty answer still confirms the run and counts the contact. It stores no version or
    // address.
    Answer("");
    Run();
    EXPECT_TRUE(state_.CheckConfirmed);
    EXPECT_FALSE(state_.UpdateAvailable);
    EXPECT_EQ(Stored("LastUpdateCheckCount"), QStringLiteral("1"));
    EXPECT_EQ(Stored("CurrentVersion"), QStringLiteral("(missing)"));
    EXPECT_EQ(Stored("CurrentURL"), QStringLiteral("(missing)"));
}

TEST_F(CheckTest, StoredAddressStaysUnlessTheAnswerNamesOne)
{
    // A stored address stays in force when the answer has no url element.
    Store("CurrentURL", ScrambleHex(QStringLiteral("https://example.org/old"), ScrambleSeed));
    Answer("<version>2.0</version>");
    Run();
    EXPECT_EQ(state_.DownloadURL, QStringLiteral("https://example.org/old"));

    // An empty url element clears the address, both in the state and in the store. It reads as an
    // empty string, not as missing.
    Answer("<version>2.0</version>\n<url></url>");
    CheckState emptied;
    RunCheck(emptied, setup_);
    EXPECT_EQ(emptied.DownloadURL, QString());
    EXPECT_EQ(Stored("CurrentURL"), QString());
}

TEST_F(CheckTest, ImportantMessageIsShownUntrimmedBeforeTheRunEnds)
{
    Answer(
        "<version>1.1</version>\r\n<url></url>\r\n\r\n\r\n\r\n<important>  Please update  "
        "</important>");
    Run();
    // The message reaches showImportant with its spaces kept.
    EXPECT_EQ(shown_, QStringList{QStringLiteral("  Please update  ")});

    // A message of spaces and a tab counts as blank and is not shown.
    Answer("<version>1.1</version>\n\n\n\n\n<important> \t </important>");
    shown_.clear();
    CheckState blank;
    RunCheck(blank, setup_);
    EXPECT_TRUE(shown_.isEmpty());
}

// However the HTTPS exchange fails, the check's fields never go in the clear and nothing of the
// failed exchange is kept: the run counts as one without an answer.
TEST_F(CheckTest, AFailedHttpsExchangeIsNotFollowedByPlainHttp)
{
    struct Failure {
        Tls tls;
        TestServer::Answer answer;
    };
    TestServer::Answer cut;
    cut.body = NewerAnswer;
    cut.cut = true;
    TestServer::Answer huge;
    // 512 << 20 is 512 MiB of streamed body.
    huge.streamBytes = qint64(512) << 20;
    TestServer::Answer bomb;
    // 512 MiB given as bombBytes.
    bomb.bombBytes = qint64(512) << 20;
    TestServer::Answer longVersion;
    // 5 << 20 gives a version of 5,242,880 nines.
    longVersion.body = "<version>" + QByteArray(5 << 20, '9') + "</version>";
    // The longer limit gives the large answers time to be refused, rather than merely timing out.
    setup_.timeoutMs = 5000;
    for (const Failure& failure : {Failure{Tls::Absent, {}}, Failure{Tls::Reset, {}},
                                   Failure{Tls::Normal, cut}, Failure{Tls::Normal, huge},
                                   Failure{Tls::Normal, bomb}, Failure{Tls::Normal, longVersion}}) {
        // Each failure starts from a reset server and a new state. The store carries over between
        // them, but no failure may write to it.
        server->Reset();
        server->SetTls(failure.tls);
        server->SetAnswer(failure.answer);
        CheckState state;
        RunCheck(state, setup_);
        // Holds even with no requests. Every request that did reach the server must have come over
        // https.
        for (const TestServer::Request& request : server->Requests())
            EXPECT_EQ(request.scheme, QStringLiteral("https"));
        EXPECT_TRUE(state.CheckDone.load());
        EXPECT_FALSE(state.CheckConfirmed);
        EXPECT_FALSE(state.UpdateAvailable);
        // The error text starts with the HTTPS part and has no plain-HTTP part, so no second
        // attempt was made.
        EXPECT_TRUE(CheckErrorText().startsWith(QStringLiteral("HTTPS Response:\r")));
        EXPECT_FALSE(CheckErrorText().contains(QStringLiteral("HTTP Response:")));
        EXPECT_EQ(Stored("LastUpdateCheck"), QStringLiteral("(missing)"));
        EXPECT_EQ(Stored("CurrentVersion"), QStringLiteral("(missing)"));
    }
    // When the peak can be measured, it must stay under 100 * 1024 KiB. That shows no 512 MiB
    // answer was held whole in memory.
    if (const std::optional<long> peak = PeakResidentKiB()) {
        EXPECT_LT(*peak, 100 * 1024) << "peak resident size in KiB";
    }
}

// A refused certificate may be someone in the middle: nothing goes out in the clear.
TEST_F(CheckTest, RefusedCertificateIsNotFollowedByHttp)
{
    for (const bool wrongHost : {false, true}) {
        server->Reset();
        // Without the test authority, the server's certificate is untrusted. With the authority
        // but a wrong host, the name check must refuse it.
        SetCaFileForTesting(wrongHost ? server->CaFile() : QString());
        if (wrongHost)
            server->SetTls(Tls::WrongHost);
        Answer(NewerAnswer);
        CheckState state;
        RunCheck(state, setup_);
        // No request reached the server: the refusal came before any form was sent.
        EXPECT_TRUE(server->Requests().empty());
        EXPECT_TRUE(state.CheckDone.load());
        EXPECT_FALSE(state.CheckConfirmed);
        EXPECT_FALSE(state.UpdateAvailable);
        EXPECT_TRUE(CheckErrorText().startsWith(QStringLiteral("HTTPS Response:\r")));
        EXPECT_FALSE(CheckErrorText().contains(QStringLiteral("HTTP Response:")));
        EXPECT_EQ(Stored("LastUpdateCheck"), QStringLiteral("(missing)"));
    }
}

TEST_F(CheckTest, NoServer)
{
    // Nothing listens on the unused port, so the connection fails.
    setup_.host = QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort());
    Run();
    EXPECT_FALSE(state_.CheckConfirmed);
    EXPECT_TRUE(CheckErrorText().startsWith(QStringLiteral("HTTPS Response:\r")));
    // The launch is still counted and stored without a server.
    EXPECT_EQ(Stored("HowMany"), QStringLiteral("1"));
}

TEST_F(CheckTest, AServerThatNeverAnswersEndsTheRunAfterTheTimeOuts)
{
    TestServer::Answer answer;
    // The server waits 30 seconds against a 100 ms limit. Run returns with CheckDone set without
    // waiting out the delay.
    answer.delayMs = 30000;
    server->SetAnswer(answer);
    setup_.timeoutMs = 100;
    Run();
    EXPECT_FALSE(state_.CheckConfirmed);
    EXPECT_TRUE(CheckErrorText().contains(QStringLiteral("HTTPS Response:")));
}

TEST_F(CheckTest, AStoreThatCannotOpenNeverHoldsUpTheRun)
{
    // A file named "config" takes the place where the store's folders must be created.
    QFile blocker(dir_.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folders should go
    blocker.close();
    Answer(NewerAnswer);
    Run();
    EXPECT_EQ(CheckErrorText(), QStringLiteral("Error: Registry open problem!"));
    EXPECT_FALSE(state_.RegSettings);
    EXPECT_FALSE(state_.CheckConfirmed);  // the note keeps the HTTPS answer from being read
    // Changing the setting needs the store, so ShowUpdateOff throws Error when it could not open.
    EXPECT_THROW(ShowUpdateOff(state_), Error);
}

// Values from the network are bounded before they are stored or shown: a hostile answer leaves a
// small store behind, and the next start still counts the day's contacts.
TEST_F(CheckTest, HostileValuesAreBoundedAndTheNextStartHonoursTheLimits)
{
    // An address of 20 characters plus 3000, together with a version of 20,000 nines and a message
    // of 30,000 characters.
    const QByteArray longAddress = "https://example.org/" + QByteArray(3000, 'a');
    Answer("<version>" + QByteArray(20000, '9') + "</version>\n<url>" + longAddress +
           "</url>\n\n\n\n<important>" + QByteArray(30000, 'x') + "</important>");
    // A count of 4 today makes this run the fifth and last answered contact of the day.
    Store("LastUpdateCheck", Today);
    Store("LastUpdateCheckCount", QStringLiteral("4"));
    Run();
    EXPECT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(state_.CheckConfirmed);
    // Too-long version and address values are dropped to empty strings, not cut short.
    EXPECT_EQ(state_.ServerVersion, QString());
    EXPECT_EQ(state_.DownloadURL, QString());
    EXPECT_FALSE(state_.UpdateAvailable);
    EXPECT_EQ(Stored("CurrentVersion"), QString());
    EXPECT_EQ(Stored("LastUpdateCheckCount"), QStringLiteral("5"));
    ASSERT_EQ(shown_.size(), 1);
    // The shown message is bounded by MaxShownLength + MaxShownLines + 1 characters.
    EXPECT_LE(shown_[0].size(), MaxShownLength + MaxShownLines + 1);
    // After the run the store file is under 1 KiB, so none of the long values was written.
    EXPECT_LT(QFileInfo(StorePath()).size(), 1024);

    server->Reset();
    CheckState next;
    RunCheck(next, setup_);
    // A new state with the same store makes no request, because the day's count is already 5.
    EXPECT_TRUE(server->Requests().empty());  // the fifth answered contact was today's last
    EXPECT_TRUE(next.CheckConfirmed);
}

// The opt-out written by hand counts, in whatever form README's readers may write it, and stays.
TEST_F(CheckTest, AHandWrittenOptOutIsHonouredAndKept)
{
    // This line is 5 MiB long, and the check must drop it when it rewrites the store.
    const QByteArray overlong = "CurrentVersion=" + QByteArray(5 << 20, '9') + '\n';
    // The first file has a comment line, spaces around '=' and a 0xFF byte as CurrentURL. The
    // second has the overlong line before ShowUpdate=0.
    for (const QByteArray& content :
         {QByteArray("[Settings]\n; no checks, please\nShowUpdate = 0\nCurrentURL=\xff\n"),
          "[Settings]\n" + overlong + "ShowUpdate=0\n"}) {
        server->Reset();
        Answer(NewerAnswer);
        // Creates the store's folders, then the whole file is replaced by the hand-written
        // content.
        Store("HowMany", QStringLiteral("1"));  // makes the folders
        QFile file(StorePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        CheckState state;
        RunCheck(state, setup_);
        EXPECT_TRUE(server->Requests().empty());
        EXPECT_EQ(state.ShowUpdateSetting, 0);
        EXPECT_TRUE(state.CheckConfirmed);
        EXPECT_FALSE(state.UpdateAvailable);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.close();
        // After the run's own writes, ShowUpdate appears only once and the file stays under 1 KiB.
        EXPECT_EQ(written.count("ShowUpdate"), 1);
        EXPECT_LT(written.size(), 1024);
        EXPECT_EQ(Stored("HowMany"), QStringLiteral("1"));
    }
}

TEST_F(CheckTest, MenuToggleStoresTheSetting)
{
    Run();
    // After a run, the toggles write "0" and "1" to ShowUpdate in the store.
    ShowUpdateOff(state_);
    EXPECT_EQ(Stored("ShowUpdate"), QStringLiteral("0"));
    ShowUpdateOn(state_);
    EXPECT_EQ(Stored("ShowUpdate"), QStringLiteral("1"));
}

TEST_F(CheckTest, WorkerRunsOnItsOwnThread)
{
    Answer(NewerAnswer);
    // Shared ownership lets the test watch the state while the worker uses it.
    auto state = std::make_shared<CheckState>();
    TChecker::Start(state, setup_);
    // Polls every 10 ms with acquire loads, for at most 1000 rounds, about 10 seconds.
    for (int i = 0; i < 1000 && !state->CheckDone.load(std::memory_order_acquire); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(state->CheckDone.load(std::memory_order_acquire));
    EXPECT_TRUE(state->UpdateAvailable);
    // Then it lets go of everything it touches, the state included.
    for (int i = 0; i < 1000 && TChecker::Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The worker's thread must also end within the same 10-second bound.
    EXPECT_FALSE(TChecker::Running());
    // Only the test's pointer remains, so the worker has released its copy of the state.
    EXPECT_EQ(state.use_count(), 1);
}

}  // namespace
