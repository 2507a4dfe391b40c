/*
 * Runs the Python test server as a child process and talks to it one line at a time. Each command
 * is a compact JSON object written to its standard input, and each reply is one line read from its
 * standard output. The constructor reads the first line for the port and the authority file path.
 * SetAnswer, SetTls, Requests and Reset all go through Command, which waits for its reply, so
 * replies stay in step with commands. Bodies cross the pipe as base64, and the destructor ends the
 * child by closing its input, killing it after five seconds.
 */
#include "testserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bound for starting and for each reply; going past it aborts the whole test program instead of
// hanging.
constexpr int ReplyWaitMs = 30000;

QByteArray ReadLine(QProcess& process)
{
    // Waits until a whole line is buffered, so a reply split across several reads is never parsed
    // in part.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(ReplyWaitMs))
            qFatal("test server: no reply (%s)", process.readAllStandardError().constData());
    }
    return process.readLine();
}

QString SchemeName(TestServer::Scheme scheme)
{
    switch (scheme) {
    case TestServer::Scheme::Https:
        return QStringLiteral("https");
    case TestServer::Scheme::Http:
        return QStringLiteral("http");
    case TestServer::Scheme::Any:
        break;
    }
    // Any, and any value outside the cases, falls through to "any".
    return QStringLiteral("any");
}

QString TlsName(TestServer::Tls mode)
{
    switch (mode) {
    case TestServer::Tls::Absent:
        return QStringLiteral("absent");
    case TestServer::Tls::WrongHost:
        return QStringLiteral("wrong-host");
    case TestServer::Tls::Silent:
        return QStringLiteral("silent");
    case TestServer::Tls::Reset:
        return QStringLiteral("reset");
    case TestServer::Tls::Normal:
        break;
    }
    // Normal, and any value outside the cases, falls through to "normal".
    return QStringLiteral("normal");
}

}  // namespace

TestServer::TestServer()
{
    // The server's error output goes straight to the test's, so standard output carries only
    // replies.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(PLARION_PYTHON), {QStringLiteral(PLARION_TEST_SERVER_SCRIPT),
                                                    QStringLiteral(PLARION_TEST_CERTIFICATES)});
    if (!process_.waitForStarted(ReplyWaitMs))
        qFatal("test server: %s cannot start", PLARION_PYTHON);
    const QJsonObject start = QJsonDocument::fromJson(ReadLine(process_)).object();
    // toInt gives 0 when the start line is missing or not JSON, which the check below turns into
    // an abort.
    port_ = start.value(QStringLiteral("port")).toInt();
    caFile_ = start.value(QStringLiteral("ca")).toString();
    if (port_ <= 0)
        qFatal("test server: no port");
}

TestServer::~TestServer()
{
    // Closing standard input ends the server's command stream. If it has not exited within five
    // seconds it is killed and then reaped.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString TestServer::Host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString TestServer::CaFile() const
{
    return caFile_;
}

QByteArray TestServer::Command(const QByteArray& json)
{
    process_.write(json + '\n');
    // Every command consumes its reply line even where the caller ignores it, so the next command
    // reads its own reply.
    return ReadLine(process_);
}

void TestServer::SetAnswer(const Answer& answer, Scheme scheme)
{
    const QJsonObject command{
        {QStringLiteral("cmd"), QStringLiteral("answer")},
        {QStringLiteral("scheme"), SchemeName(scheme)},
        {QStringLiteral("status"), answer.status},
        {QStringLiteral("body"), QString::fromLatin1(answer.body.toBase64())},
        {QStringLiteral("content_type"), QString::fromLatin1(answer.contentType)},
        {QStringLiteral("gzip"), answer.gzip},
        {QStringLiteral("delay_ms"), answer.delayMs},
        {QStringLiteral("cut"), answer.cut},
        {QStringLiteral("stream_bytes"), answer.streamBytes},
        {QStringLiteral("bomb_bytes"), answer.bombBytes},
        {QStringLiteral("encoding"), QString::fromLatin1(answer.encoding)},
    };
    Command(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

void TestServer::SetTls(Tls mode)
{
    const QJsonObject command{{QStringLiteral("cmd"), QStringLiteral("tls")},
                              {QStringLiteral("mode"), TlsName(mode)}};
    Command(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

std::vector<TestServer::Request> TestServer::Requests()
{
    // A reply that is not JSON, or has no requests array, gives an empty list.
    const QJsonArray list = QJsonDocument::fromJson(Command(R"({"cmd": "requests"})"))
                                .object()
                                .value(QStringLiteral("requests"))
                                .toArray();
    std::vector<Request> requests;
    for (const QJsonValue& item : list) {
        const QJsonObject object = item.toObject();
        Request request;
        request.scheme = object.value(QStringLiteral("scheme")).toString();
        request.method = object.value(QStringLiteral("method")).toString();
        request.path = object.value(QStringLiteral("path")).toString();
        const QJsonObject headers = object.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            request.headers.insert(it.key(), it.value().toString());
        request.body =
            QByteArray::fromBase64(object.value(QStringLiteral("body")).toString().toLatin1());
        requests.push_back(std::move(request));
    }
    return requests;
}

void TestServer::Reset()
{
    Command(R"({"cmd": "reset"})");
}

int UnusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks bind for any free loopback port; getsockname then reads back the one
    // chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("no loopback port");
    ::close(fd);  // bound but never listening, and now closed: the port refuses connections
    return ntohs(address.sin_port);
}
