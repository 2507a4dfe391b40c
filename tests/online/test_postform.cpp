// PostForm against a real local server that speaks HTTPS and plain HTTP on one port.

#include "online/postform.h"
#include "servertest.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Scheme = TestServer::Scheme;
using Tls = TestServer::Tls;

class PostFormTest : public ServerTest {
protected:
    static QString Address(const char* scheme)
    {
        return QString::fromLatin1(scheme) + QStringLiteral("://") + server->Host() +
               QStringLiteral("/php/check2.php");
    }

};

const QStringList Fields = {
    QStringLiteral("cmd=check"),
    QStringLiteral("appname=KESTRIX - Plarion"),
    QStringLiteral("os=Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"),
    QStringLiteral("text=a=b&c;ü€ *-._~"),
    QStringLiteral("empty="),
};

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
    EXPECT_EQ(request.headers.value(QStringLiteral("connection")), QStringLiteral("close"));
    EXPECT_TRUE(request.headers.value(QStringLiteral("accept-encoding")).contains(u"gzip"));
}

TEST_F(PostFormTest, HttpSendsTheSameFieldsWithThePlainContentType)
{
    EXPECT_EQ(PostForm(Address("http"), Fields, 2000), QString());
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].scheme, QStringLiteral("http"));
    EXPECT_EQ(requests[0].body, FieldsEncoded);
    EXPECT_EQ(requests[0].headers.value(QStringLiteral("content-type")),
              QStringLiteral("application/x-www-form-urlencoded"));
}

TEST_F(PostFormTest, ALongFormGoesAtOnce)
{
    // Without the empty "Expect:" libcurl would wait for a go-ahead before sending a long form.
    const QString text(5000, u'x');
    PostForm(Address("http"), {QStringLiteral("text=") + text}, 2000);
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].headers.contains(QStringLiteral("expect")));
    EXPECT_EQ(requests[0].body.size(), 5005);
}

struct CharsetCase {
    const char* label;
    const char* scheme;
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
    EXPECT_EQ(PostForm(Address(c.scheme), {QStringLiteral("cmd=check")}, 2000), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PostFormCharset,
    testing::Values(CharsetCase{"Utf8", "https", "text/html; charset=utf-8", "caf\xc3\xa9",
                                QStringLiteral("café")},
                    CharsetCase{"NoneMeansUtf8", "https", "text/html", "caf\xc3\xa9",
                                QStringLiteral("café")},
                    CharsetCase{"NoContentType", "http", "", "caf\xc3\xa9", QStringLiteral("café")},
                    CharsetCase{"Latin1", "https", "text/plain; charset=ISO-8859-1", "caf\xe9",
                                QStringLiteral("café")},
                    CharsetCase{"QuotedWindows1251", "http", "text/plain; charset=\"windows-1251\"",
                                "\xcf\xf0\xe8", QStringLiteral("При")},
                    CharsetCase{"HttpUtf8", "http", "text/html;charset=UTF-8", "\xe2\x82\xac",
                                QStringLiteral("€")}),
    [](const testing::TestParamInfo<CharsetCase>& param) { return param.param.label; });

TEST_F(PostFormTest, UnknownCharsetIsAnError)
{
    TestServer::Answer answer;
    answer.contentType = "text/html; charset=x-nonesuch";
    answer.body = "abc";
    server->SetAnswer(answer);
    EXPECT_THROW(PostForm(Address("https"), {}, 2000), Error);
}

TEST_F(PostFormTest, GzipBodiesAreDecompressed)
{
    TestServer::Answer answer;
    answer.body = "<version>2.0</version>\r\n<url>https://example.org/ü</url>";
    answer.gzip = true;
    server->SetAnswer(answer);
    for (const char* scheme : {"https", "http"})
        EXPECT_EQ(PostForm(Address(scheme), {}, 2000),
                  QStringLiteral("<version>2.0</version>\r\n<url>https://example.org/ü</url>"));
}

TEST_F(PostFormTest, HttpsReturnsTheBodyOfAnyStatus)
{
    Answer(500, "<h1>Internal error</h1>");
    EXPECT_EQ(PostForm(Address("https"), {}, 2000), QStringLiteral("<h1>Internal error</h1>"));
    Answer(404, "missing");
    EXPECT_EQ(PostForm(Address("https"), {}, 2000), QStringLiteral("missing"));
}

TEST_F(PostFormTest, HttpRaisesOnAStatusOutside2xx)
{
    for (const int status : {500, 404, 301}) {
        Answer(status, "<h1>no</h1>");
        try {
            PostForm(Address("http"), {}, 2000);
            ADD_FAILURE() << status << " did not raise";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QString::number(status))) << e.text().toStdString();
        }
    }
    Answer(204, "");
    EXPECT_EQ(PostForm(Address("http"), {}, 2000), QString());
}

TEST_F(PostFormTest, UpperCaseSchemeIsNotTakenForHttps)
{
    Answer(500, "error page");
    EXPECT_THROW(PostForm(QStringLiteral("HTTPS://") + server->Host() + u'/', {}, 2000), Error);
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].headers.value(QStringLiteral("content-type")),
              QStringLiteral("application/x-www-form-urlencoded"));
}

TEST_F(PostFormTest, AServerThatNeverAnswersTimesOut)
{
    TestServer::Answer answer;
    answer.delayMs = 30000;
    server->SetAnswer(answer);
    for (const char* scheme : {"https", "http"}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(PostForm(Address(scheme), {}, 100), Error);
        EXPECT_LT(clock.elapsed(), 5000) << scheme;
    }
}

TEST_F(PostFormTest, AHandshakeThatNeverEndsTimesOut)
{
    server->SetTls(Tls::Silent);
    QElapsedTimer clock;
    clock.start();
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

}  // namespace
