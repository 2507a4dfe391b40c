// The feedback post: the address pattern, the request lines, the judging of the answer, and the
// delivery over HTTPS alone, against a real local server.

#include "core/identity.h"
#include "online/feedback.h"
#include "online/postform.h"
#include "servertest.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Scheme = TestServer::Scheme;
using Tls = TestServer::Tls;

// One row of the address table: the label names the test, and valid is the verdict IsValidEmail is
// expected to give for the address.
struct EmailCase {
    const char* label;
    QString address;
    bool valid;
};

// Google Test uses this overload to print the parameter in failure messages, so a failing case
// shows its label and not the raw bytes of the QString.
void PrintTo(const EmailCase& c, std::ostream* os)
{
    *os << c.label;
}

// The label becomes the test's name suffix, so each label in a table must be unique and made only
// of letters, digits and underscores.
std::string EmailCaseName(const testing::TestParamInfo<EmailCase>& info)
{
    return info.param.label;
}

class EmailTest : public testing::TestWithParam<EmailCase> {};

TEST_P(EmailTest, MatchesThePatternAsAWhole)
{
    EXPECT_EQ(IsValidEmail(GetParam().address), GetParam().valid);
}

// Taken together, the table expects a non-empty local part of ASCII letters, digits, dot,
// underscore, plus and hyphen, then one at sign, then a domain with a dot that does not come right
// after the at sign, with no trailing dot or hyphen. Repeated dots later in the domain are
// accepted ("x@a..b"), and the angle brackets in "TextAround" show that the whole string must
// match.
INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailTest,
    testing::Values(EmailCase{"Plain", QStringLiteral("anna@example.org"), true},
                    EmailCase{"AllLocalCharacters", QStringLiteral("A.b_c+d-9@mail-1.example.co"),
                              true},
                    EmailCase{"SubDomains", QStringLiteral("x@a.b.c.d"), true},
                    EmailCase{"DotsAfterTheFirstDot", QStringLiteral("x@a..b"), true},
                    EmailCase{"SingleLetters", QStringLiteral("x@y.z"), true},
                    EmailCase{"Empty", QString(), false},
                    EmailCase{"NoAtSign", QStringLiteral("anna.example.org"), false},
                    EmailCase{"TwoAtSigns", QStringLiteral("anna@@example.org"), false},
                    EmailCase{"NothingBeforeTheAtSign", QStringLiteral("@example.org"), false},
                    EmailCase{"NoDotAfterTheAtSign", QStringLiteral("anna@localhost"), false},
                    EmailCase{"DotRightAfterTheAtSign", QStringLiteral("anna@.org"), false},
                    EmailCase{"EndsInADot", QStringLiteral("anna@example.org."), false},
                    EmailCase{"EndsInAHyphen", QStringLiteral("anna@example.org-"), false},
                    EmailCase{"AccentedLocalPart", QStringLiteral("zoë@example.org"), false},
                    EmailCase{"AccentedDomain", QStringLiteral("anna@exämple.org"), false},
                    EmailCase{"Blank", QStringLiteral("anna smith@example.org"), false},
                    EmailCase{"TextAround", QStringLiteral("<anna@example.org>"), false}),
    EmailCaseName);

// One row of the answer table: the raw body the server sent and whether it counts as received.
struct AnswerCase {
    const char* label;
    QString body;
    bool received;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.label;
}

std::string AnswerCaseName(const testing::TestParamInfo<AnswerCase>& info)
{
    return info.param.label;
}

class AnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, OnlyOKCounts)
{
    EXPECT_EQ(IsFeedbackReceived(GetParam().body), GetParam().received);
}

// Blanks, tabs, CR and LF around the word are ignored, but the word must be upper-case "OK" and
// nothing else may follow it, even on a further line.
INSTANTIATE_TEST_SUITE_P(
    Bodies, AnswerTest,
    testing::Values(AnswerCase{"OK", QStringLiteral("OK"), true},
                    AnswerCase{"LineBreakAfter", QStringLiteral("OK\r\n"), true},
                    AnswerCase{"BlanksAround", QStringLiteral("  OK \t"), true},
                    AnswerCase{"BlankLinesAround", QStringLiteral("\n\r\nOK\r\r\n"), true},
                    AnswerCase{"LowerCase", QStringLiteral("ok"), false},
                    AnswerCase{"FurtherLine", QStringLiteral("OK\nthanks"), false},
                    AnswerCase{"Empty", QString(), false},
                    AnswerCase{"ErrorText", QStringLiteral("ERROR: OK"), false}),
    AnswerCaseName);

class FeedbackLinesTest : public testing::Test {
protected:
    // Runs once before the suite's tests, and FeedbackLines builds on what is published here. The
    // third value and the fourth value reappear below as the appname and version lines.
    static void SetUpTestSuite()
    {
        PublishIdentity({QStringLiteral("KESTRIX"),
                         QStringLiteral("Plarion"),
                         QStringLiteral("KESTRIX - Plarion"),
                         QStringLiteral("1.0"),
                         {},
                         {}});
    }
};

TEST_F(FeedbackLinesTest, FieldsInOrder)
{
    // The lines stay raw key=value text, with the lone CR in the feedback left as it is.
    // Percent-encoding happens only when the form is posted, as DeliveredOverHttps shows.
    const QStringList expected = {
        QStringLiteral("cmd=feedback"), QStringLiteral("appname=KESTRIX - Plarion"),
        QStringLiteral("version=1.0"), QStringLiteral("feedback=I like it!\rfine"),
        QStringLiteral("email=anna@example.org")};
    EXPECT_EQ(FeedbackLines(QStringLiteral("I like it!\rfine"), QStringLiteral("anna@example.org")),
              expected);
}

TEST_F(FeedbackLinesTest, NoAddressNoEmailLine)
{
    // With an empty address, only the email line is dropped, which leaves four of the five lines.
    EXPECT_EQ(FeedbackLines(QStringLiteral("fine"), QString()).size(), 4);
}

class PostFeedbackTest : public ServerTest {
protected:
    // Lists the scheme of each request the server recorded, in order. The tests use it to show
    // that plain http never appears.
    static QStringList Schemes()
    {
        QStringList schemes;
        for (const TestServer::Request& request : server->Requests())
            schemes << request.scheme;
        return schemes;
    }

    // The default of 3000 ms is generous for a loopback server. The tests that expect a failure
    // pass shorter limits.
    static bool Post(int timeoutMs = 3000)
    {
        return PostFeedback(Lines, server->Host(), timeoutMs);
    }

    // The CR LF inside the feedback value checks that line breaks are percent-encoded on the wire.
    static inline const QStringList Lines = {QStringLiteral("cmd=feedback"),
                                             QStringLiteral("feedback=fine\r\nthanks")};
};

TEST_F(PostFeedbackTest, DeliveredOverHttps)
{
    Answer(200, "OK\r\n");
    EXPECT_TRUE(Post());
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].scheme, QStringLiteral("https"));
    EXPECT_EQ(requests[0].path, QStringLiteral("/php/feedback.php"));
    // The lines are joined with '&', and the CR LF becomes %0D%0A.
    EXPECT_EQ(requests[0].body, QByteArray("cmd=feedback&feedback=fine%0D%0Athanks"));
}

// An answer over HTTPS is judged as it stands, an error page included: no second attempt.
TEST_F(PostFeedbackTest, HttpsErrorPageIsNotDeliveredAndNotRepeated)
{
    Answer(500, "<html>Internal Server Error</html>");
    EXPECT_FALSE(Post());
    // A list holding exactly one "https" shows that the 500 answer led to no second request, over
    // either scheme.
    EXPECT_EQ(Schemes(), QStringList{QStringLiteral("https")});
}

// The text and the address never go in the clear: a failed HTTPS post is a failed post.
TEST_F(PostFeedbackTest, AFailedHttpsPostIsNotFollowedByPlainHttp)
{
    // The server is reset on each pass, so Requests holds only that pass's traffic. The 300 ms
    // limit keeps the Silent pass, whose handshake never ends, short.
    for (const Tls mode : {Tls::Absent, Tls::Reset, Tls::Silent, Tls::Normal}) {
        server->Reset();
        server->SetTls(mode);
        TestServer::Answer answer;
        answer.body = "OK";
        answer.cut = mode == Tls::Normal;  // a body cut short after a good handshake
        server->SetAnswer(answer);
        // The mode is printed as a number, so a failure names the pass that caused it.
        EXPECT_FALSE(Post(300)) << int(mode);
        EXPECT_FALSE(Schemes().contains(QStringLiteral("http"))) << int(mode);
    }
}

TEST_F(PostFeedbackTest, RefusedCertificateIsNotFollowedByPlainHttp)
{
    // The server presents a certificate for another host. Even with a 200 OK ready, the post must
    // fail and must not retry over http.
    server->SetTls(Tls::WrongHost);
    Answer(200, "OK");
    EXPECT_FALSE(Post());
    EXPECT_FALSE(Schemes().contains(QStringLiteral("http")));
}

TEST_F(PostFeedbackTest, NoServerIsNotDelivered)
{
    // Nothing listens on the unused loopback port, so the connection is refused. The 1000 ms limit
    // bounds the wait in case it is not refused at once.
    EXPECT_FALSE(
        PostFeedback(Lines, QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()), 1000));
}

}  // namespace
