// PostForm against a real local server that speaks HTTPS and plain HTTP on one port, and can be
// made to misbehave as a hostile server or a party in the middle would.

#include "online/postform.h"
#include "peakmemory.h"
#include "servertest.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

using Scheme = TestServer::Scheme;
using Tls = TestServer::Tls;

class PostFormTest : public ServerTest {
protected:
    // Builds an address on the test server's host and port with the given scheme, so a test can
    // choose between https and http.
    static QString Address(const char* scheme)
    {
        return QString::fromLatin1(scheme) + QStringLiteral("://") + server->Host() +
               QStringLiteral("/php/check2.php");
    }
};

// The values cover spaces, a slash, parentheses, a comma, the reserved characters = & ;, non-ASCII
// letters, the unreserved characters * - . _ ~ and an empty value.
const QStringList Fields = {
    QStringLiteral("cmd=check"),
    QStringLiteral("appname=KESTRIX - Plarion"),
    QStringLiteral("os=Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"),
    QStringLiteral("text=a=b&c;ü€ *-._~"),
    QStringLiteral("empty="),
};

// Only the first '=' of each field stays bare. In "text=a=b&c" the second '=' becomes %3D and the
// '&' becomes %26. Spaces become '+', non-ASCII characters become their UTF-8 bytes (ü is %C3%BC),
// * - . _ ~ pass through unchanged, and "empty=" keeps its trailing '='.
const QByteArray FieldsEncoded =
    "cmd=check&appname=KESTRIX+-+Plarion"
    "&os=Debian+GNU%2FLinux+12+%28bookworm%29+%28Version+6.1%2C+Build+0%2C+64-bit+Edition%29"
    "&text=a%3Db%26c%3B%C3%BC%E2%82%AC+*-._~&empty=";

TEST_F(PostFormTest, HttpsSendsTheFieldsInOrderWithItsHeaders)
{
    Answer(200, "<version>2.0</version>");
    EXPECT_EQ(PostForm(Address("https"), Fields, 2000), QStringLiteral("<version>2.0</version>"));
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const TestServer::Request& request = requests[0];
    EXPECT_EQ(request.scheme, QStringLiteral("https"));
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/php/check2.php"));
    EXPECT_EQ(request.body, FieldsEncoded);
    EXPECT_EQ(request.headers.value(QStringLiteral("content-type")),
              QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    // Header names are looked up in lower case, so the recorded headers are keyed that way.
    EXPECT_EQ(request.headers.value(QStringLiteral("connection")), QStringLiteral("close"));
    EXPECT_EQ(request.headers.value(QStringLiteral("accept-encoding")), QStringLiteral("gzip"));
}

TEST_F(PostFormTest, PlainHttpIsNeverSpoken)
{
    // The http address is refused before any connection is made, which is why the server records
    // no request at all.
    EXPECT_THROW(PostForm(Address("http"), Fields, 2000), Error);
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(PostFormTest, ALongFormGoesAtOnce)
{
    // Without the empty "Expect:" libcurl would wait for a go-ahead before sending a long form.
    const QString text(5000, u'x');
    PostForm(Address("https"), {QStringLiteral("text=") + text}, 2000);
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].headers.contains(QStringLiteral("expect")));
    // The expected size is 5005 bytes: five for "text=" plus the 5000 x's, none of which needs
    // encoding.
    EXPECT_EQ(requests[0].body.size(), 5005);
}

// One answer for the charset table: the Content-Type header to send, the raw body bytes, and the
// text PostForm must return from them.
struct CharsetCase {
    const char* label;
    QByteArray contentType;
    QByteArray body;
    QString text;
};

void PrintTo(const CharsetCase& c, std::ostream* os)
{
    *os << c.label;
}

class PostFormCharset : public PostFormTest, public testing::WithParamInterface<CharsetCase> {};

TEST_P(PostFormCharset, DecodesByTheDeclaredCharset)
{
    const CharsetCase& c = GetParam();
    TestServer::Answer answer;
    answer.contentType = c.contentType;
    answer.body = c.body;
    server->SetAnswer(answer);
    EXPECT_EQ(PostForm(Address("https"), {QStringLiteral("cmd=check")}, 2000), c.text);
}

// With no charset parameter, or no Content-Type header at all, the body is read as UTF-8. Charset
// names are accepted in any case, in quotes, and with no blank after the ';'.
INSTANTIATE_TEST_SUITE_P(
    Answers, PostFormCharset,
    testing::Values(
        CharsetCase{"Utf8", "text/html; charset=utf-8", "caf\xc3\xa9", QStringLiteral("café")},
        CharsetCase{"NoneMeansUtf8", "text/html", "caf\xc3\xa9", QStringLiteral("café")},
        CharsetCase{"NoContentType", "", "caf\xc3\xa9", QStringLiteral("café")},
        CharsetCase{"Latin1", "text/plain; charset=ISO-8859-1", "caf\xe9", QStringLiteral("café")},
        CharsetCase{"QuotedWindows1251", "text/plain; charset=\"windows-1251\"", "\xcf\xf0\xe8",
                    QStringLiteral("При")},
        CharsetCase{"NoBlankBeforeCharset", "text/html;charset=UTF-8", "\xe2\x82\xac",
                    QStringLiteral("€")}),
    [](const testing::TestParamInfo<CharsetCase>& param) { return param.param.label; });

TEST_F(PostFormTest, UnknownCharsetIsAnError)
{
    TestServer::Answer answer;
    answer.contentType = "text/html; charset=x-nonesuch";
    answer.body = "abc";
    server->SetAnswer(answer);
    // A charset that cannot be resolved makes PostForm throw rather than guess a decoding. The
    // empty field list shows that the form's content does not matter here.
    EXPECT_THROW(PostForm(Address("https"), {}, 2000), Error);
}

TEST_F(PostFormTest, GzipBodiesAreDecompressed)
{
    TestServer::Answer answer;
    answer.body = "<version>2.0</version>\r\n<url>https://example.org/ü</url>";
    answer.gzip = true;
    server->SetAnswer(answer);
    // The server compresses the body with gzip, and PostForm returns the text after decompressing
    // and decoding it, including the non-ASCII ü.
    EXPECT_EQ(PostForm(Address("https"), {}, 2000),
              QStringLiteral("<version>2.0</version>\r\n<url>https://example.org/ü</url>"));
}

// Of the content codings, the answer may use none, identity or one gzip; any other is refused
// before its body is decoded, though libcurl could decode it.
struct CodingCase {
    const char* label;
    const char* encoding;  // the Content-Encoding header's lines
    // Whether PostForm is expected to return the body (true) or throw because of the encoding
    // (false).
    bool read;
};

void PrintTo(const CodingCase& c, std::ostream* os)
{
    *os << c.label;
}

class PostFormCoding : public PostFormTest, public testing::WithParamInterface<CodingCase> {};

TEST_P(PostFormCoding, GzipAlone)
{
    const QByteArray body = "<version>2.0</version>\r\n<url>https://example.org/ü</url>";
    TestServer::Answer answer;
    answer.body = body;
    answer.encoding = GetParam().encoding;
    server->SetAnswer(answer);
    // Both outcomes are caught, so a single test body checks every row. A returned answer must
    // match the body exactly, and a thrown Error must carry the encoding message.
    try {
        const QString read = PostForm(Address("https"), {}, 2000);
        EXPECT_TRUE(GetParam().read) << "taken: " << read.toStdString();
        EXPECT_EQ(read, QString::fromUtf8(body));
    } catch (const Error& e) {
        EXPECT_FALSE(GetParam().read) << e.text().toStdString();
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("The server's answer is in an encoding")))
            << e.text().toStdString();
    }
}

// The gzip token is matched in any case, and identity may come before it. The x-gzip alias is
// refused, and so is gzip given twice, whether in one header line or on two lines.
INSTANTIATE_TEST_SUITE_P(
    Codings, PostFormCoding,
    testing::Values(CodingCase{"Identity", "identity", true}, CodingCase{"Gzip", "gzip", true},
                    CodingCase{"GzipInCapitals", "GZIP", true},
                    CodingCase{"IdentityThenGzip", "identity, gzip", true},
                    CodingCase{"Deflate", "deflate", false}, CodingCase{"Brotli", "br", false},
                    CodingCase{"Zstandard", "zstd", false}, CodingCase{"XGzip", "x-gzip", false},
                    CodingCase{"GzipTwice", "gzip, gzip", false},
                    CodingCase{"GzipOnTwoLines", "gzip\ngzip", false},
                    CodingCase{"GzipThenBrotli", "gzip, br", false}),
    [](const testing::TestParamInfo<CodingCase>& param) { return param.param.label; });

// A non-2xx status is not an error: the body of a 500 or a 404 is returned as it is. The server is
// reused for both answers.
TEST_F(PostFormTest, HttpsReturnsTheBodyOfAnyStatus)
{
    Answer(500, "<h1>Internal error</h1>");
    EXPECT_EQ(PostForm(Address("https"), {}, 2000), QStringLiteral("<h1>Internal error</h1>"));
    Answer(404, "missing");
    EXPECT_EQ(PostForm(Address("https"), {}, 2000), QStringLiteral("missing"));
}

// The scheme's letters may be of either case; it is HTTPS all the same.
TEST_F(PostFormTest, UpperCaseSchemeStillGoesOverTls)
{
    Answer(500, "error page");
    // The scheme is written in upper case here, and the recorded scheme shows the request still
    // arrived over TLS.
    EXPECT_EQ(PostForm(QStringLiteral("HTTPS://") + server->Host() + u'/', {}, 2000),
              QStringLiteral("error page"));
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].scheme, QStringLiteral("https"));
}

TEST_F(PostFormTest, AServerThatNeverAnswersTimesOut)
{
    TestServer::Answer answer;
    // The 30 s delay is far past the 100 ms limit. The 5000 ms bound on the elapsed time shows
    // that the limit, and not the delay, ended the call.
    answer.delayMs = 30000;
    server->SetAnswer(answer);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(PostForm(Address("https"), {}, 100), Error);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(PostFormTest, AHandshakeThatNeverEndsTimesOut)
{
    server->SetTls(Tls::Silent);
    QElapsedTimer clock;
    clock.start();
    // RefusedCertificate is caught before Error, so a stalled handshake that is reported as a
    // refused certificate fails the test instead of passing as a plain Error.
    try {
        PostForm(Address("https"), {}, 100);
        ADD_FAILURE() << "no time-out";
    } catch (const RefusedCertificate&) {
        ADD_FAILURE() << "a time-out is no refused certificate";
    } catch (const Error&) {
    }
    EXPECT_LT(clock.elapsed(), 5000);
}

// A refused certificate is told apart: the caller must not repeat the post in the clear.
TEST_F(PostFormTest, UntrustedCertificateIsRefused)
{
    SetCaFileForTesting(QString());
    // The refusal must surface as RefusedCertificate specifically, and the empty request list
    // shows the form was never sent.
    EXPECT_THROW(PostForm(Address("https"), Fields, 2000), RefusedCertificate);
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(PostFormTest, CertificateForAnotherHostIsRefused)
{
    server->SetTls(Tls::WrongHost);
    EXPECT_THROW(PostForm(Address("https"), Fields, 2000), RefusedCertificate);
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(PostFormTest, OtherFailuresAreNoRefusedCertificate)
{
    // A TLS port that speaks no TLS and a port where nothing listens must each fail with an Error
    // that has a non-empty text and is not a RefusedCertificate.
    server->SetTls(Tls::Absent);
    const QString refused =
        QStringLiteral("https://127.0.0.1:%1/php/check2.php").arg(UnusedLoopbackPort());
    for (const QString& address : {Address("https"), refused}) {
        try {
            PostForm(address, {}, 2000);
            ADD_FAILURE() << "no failure";
        } catch (const RefusedCertificate& e) {
            ADD_FAILURE() << e.text().toStdString();
        } catch (const Error& e) {
            EXPECT_FALSE(e.text().isEmpty());
        }
    }
}

// Each way a server or a party in the middle can spoil the exchange fails it, as an Error that is
// no refused certificate, with nothing sent in the clear and the memory bounded.
struct HostileCase {
    const char* label;
    // How the server behaves in the TLS handshake for this case.
    Tls tls;
    TestServer::Answer answer;
    // The limit passed to PostForm. It is short where the server stalls, so that the case ends
    // quickly.
    int timeoutMs;
    const char* reason;  // part of the error's text, where the program words it
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.label;
}

// Builds an answer from positional settings. The defaults give a text/html answer with no extra
// stream, no bomb, an uncut body and no delay.
TestServer::Answer Hostile(QByteArray body, qint64 streamBytes = 0, qint64 bombBytes = 0,
                           bool cut = false, int delayMs = 0, QByteArray contentType = "text/html")
{
    TestServer::Answer answer;
    answer.body = std::move(body);
    answer.streamBytes = streamBytes;
    answer.bombBytes = bombBytes;
    answer.cut = cut;
    answer.delayMs = delayMs;
    answer.contentType = std::move(contentType);
    return answer;
}

// 512 << 20 is 536,870,912 bytes, that is 512 MiB.
constexpr qint64 HalfGiB = qint64(512) << 20;

// Sets 64 << 20 = 67,108,864 bomb bytes under the "br" coding. The expected error names the
// coding, so the answer is refused for its encoding before its size matters.
TestServer::Answer BrotliBomb()
{
    TestServer::Answer answer = Hostile({}, 0, qint64(64) << 20);
    answer.encoding = "br";
    return answer;
}
// 5 << 20 = 5,242,880 nines between the tags, far over the 65536-byte limit named in the expected
// errors.
const QByteArray LongVersion = "<version>" + QByteArray(5 << 20, '9') + "</version>";

class PostFormHostile : public PostFormTest, public testing::WithParamInterface<HostileCase> {};

// Any answer that is taken, or a RefusedCertificate, fails the case. Otherwise the Error's text
// must contain the case's reason, every recorded request must be https, and the peak resident size
// must stay under 100 * 1024 KiB.
TEST_P(PostFormHostile, FailsWithoutPlainHttpAndWithinMemory)
{
    const HostileCase& c = GetParam();
    server->SetTls(c.tls);
    server->SetAnswer(c.answer);
    try {
        const QString body = PostForm(Address("https"), Fields, c.timeoutMs);
        ADD_FAILURE() << "an answer of " << body.size() << " characters was taken";
    } catch (const RefusedCertificate& e) {
        ADD_FAILURE() << "taken for a refused certificate: " << e.text().toStdString();
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.reason))) << e.text().toStdString();
    }
    for (const TestServer::Request& request : server->Requests())
        EXPECT_EQ(request.scheme, QStringLiteral("https"));
    // When PeakResidentKiB returns no value, the memory check is skipped.
    if (const std::optional<long> peak = PeakResidentKiB()) {
        EXPECT_LT(*peak, 100 * 1024) << "peak resident size in KiB";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PostFormHostile,
    testing::Values(HostileCase{"ResetHandshake", Tls::Reset, {}, 2000, ""},
                    HostileCase{"PlainTextOnTheTlsPort", Tls::Absent, {}, 2000, ""},
                    HostileCase{"StalledHandshake", Tls::Silent, {}, 300, ""},
                    HostileCase{"StalledAnswer", Tls::Normal, Hostile("OK", 0, 0, false, 30000),
                                300, "within 300 ms of connecting"},
                    HostileCase{"CutBody", Tls::Normal,
                                Hostile("<version>2.0</version>", 0, 0, true), 2000, ""},
                    HostileCase{"UnknownCharset", Tls::Normal,
                                Hostile("abc", 0, 0, false, 0, "text/html; charset=x-nonesuch"),
                                2000, "character set"},
                    HostileCase{"HalfAGibibyte", Tls::Normal, Hostile("<version>", HalfGiB), 10000,
                                "larger than 65536 bytes"},
                    HostileCase{"GzipBomb", Tls::Normal, Hostile({}, 0, HalfGiB), 10000,
                                "larger than 65536 bytes"},
                    HostileCase{"BrotliBomb", Tls::Normal, BrotliBomb(), 10000,
                                "in an encoding that is not read: br"},
                    HostileCase{"FiveMegabyteVersionLine", Tls::Normal, Hostile(LongVersion), 10000,
                                "larger than 65536 bytes"}),
    [](const testing::TestParamInfo<HostileCase>& param) { return param.param.label; });

TEST_F(PostFormTest, AnAnswerUpToTheLimitIsRead)
{
    // The same limit is checked for a plain body and a gzip body: exactly MaxAnswerBytes bytes are
    // read in full.
    for (const bool gzip : {false, true}) {
        TestServer::Answer answer;
        answer.body = QByteArray(MaxAnswerBytes, 'a');
        answer.gzip = gzip;
        server->SetAnswer(answer);
        EXPECT_EQ(PostForm(Address("https"), {}, 5000), QString(MaxAnswerBytes, u'a')) << gzip;

        // A single byte over the limit is enough to make PostForm throw.
        answer.body += 'a';
        server->SetAnswer(answer);
        EXPECT_THROW(PostForm(Address("https"), {}, 5000), Error) << gzip;
    }
}

// The wait for the answer starts once connected and is bounded by the time-out alone: an answer
// later than that fails however fast the connection was made.
TEST_F(PostFormTest, TheAnswerTimeCountsFromTheConnection)
{
    Answer(200, "OK");
    TestServer::Answer late;
    late.body = "OK";
    // The 1500 ms delay exceeds the 1000 ms limit, although the connection itself is made at once
    // on loopback.
    late.delayMs = 1500;
    server->SetAnswer(late);
    try {
        PostForm(Address("https"), {}, 1000);
        ADD_FAILURE() << "a late answer was taken";
    } catch (const Error& e) {
        // The error text names the limit in milliseconds and states that it counts from the
        // connection.
        EXPECT_TRUE(e.text().contains(u"within 1000 ms of connecting")) << e.text().toStdString();
    }
}

// Sets environment variables for one test and restores them after.
class Environment {
public:
    // Records the variable's old value and whether it was set before changing it. A null
    // QByteArray unsets the variable instead of setting it to an empty value.
    void Set(const char* name, const QByteArray& value)
    {
        saved_.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Environment()
    {
        // The variables are restored in reverse order. If a name was Set twice, its first saved
        // state is applied last and wins.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (std::get<2>(*it))
                qputenv(std::get<0>(*it), std::get<1>(*it));
            else
                qunsetenv(std::get<0>(*it));
        }
    }

private:
    // Each entry holds the name, its value before Set and whether it was set then. The name
    // pointer must outlive the object; here the names are string literals.
    std::vector<std::tuple<const char*, QByteArray, bool>> saved_;
};

// A proxy from the environment only ever gets a request for a tunnel; when it refuses one, the
// exchange fails, and a plain HTTP address goes to no proxy either.
TEST_F(PostFormTest, AProxyThatRefusesATunnelGetsNothingElse)
{
    // Declared first in the test, so its destructor restores the variables even when an ASSERT
    // ends the test early.
    Environment environment;
    // The proxy is the test server itself, so any traffic sent to the proxy is recorded.
    const QByteArray proxy = "http://" + server->Host().toLatin1();
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"})
        environment.Set(name, proxy);
    // The exclusion lists are removed so that no entry in them can route the request around the
    // proxy.
    for (const char* name : {"no_proxy", "NO_PROXY"})
        environment.Set(name, QByteArray());
    Answer(200, "OK");

    // A .invalid host name never resolves, so the proxy is the only way this request could get
    // anywhere.
    EXPECT_THROW(PostForm(QStringLiteral("https://plarion.invalid/php/check2.php"), Fields, 2000),
                 Error);
    auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The single request is a CONNECT for host:443 with an empty body, which shows the form fields
    // never reached the proxy in the clear.
    EXPECT_EQ(requests[0].method, QStringLiteral("CONNECT"));
    EXPECT_EQ(requests[0].path, QStringLiteral("plarion.invalid:443"));
    EXPECT_TRUE(requests[0].body.isEmpty());

    // Clears the recorded requests, so the check below covers only the http attempt.
    server->Reset();
    EXPECT_THROW(PostForm(QStringLiteral("http://plarion.invalid/php/check2.php"), Fields, 2000),
                 Error);
    EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
