#pragma once

// A real web server on the loopback interface for the tests: one port that answers HTTPS (with a
// certificate of a test authority made for the tests) and plain HTTP alike, records every request
// and gives canned answers. Runs tests/support/testserver.py; usable from GoogleTest and Qt Test.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

#include <vector>

class TestServer {
public:
    enum class Scheme { Any, Https, Http };
    // How the port meets a TLS handshake: with the certificate for 127.0.0.1, as a server that
    // speaks no TLS (it answers in plain text), with a certificate for another host name, not at
    // all (it never answers), or by resetting the connection.
    enum class Tls { Normal, Absent, WrongHost, Silent, Reset };

    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8";  // empty: no Content-Type header
        bool gzip = false;
        int delayMs = 0;
        bool cut = false;        // announces 1000 bytes more than it sends, then closes
        qint64 streamBytes = 0;  // this many bytes follow the body
        qint64 bombBytes = 0;    // the body is gzip that inflates to this many zero bytes
        // Sent as Content-Encoding (a header line for each line of it), the body encoded by each
        // coding it names in turn (identity, gzip, x-gzip, deflate, br, zstd); "br" with
        // bombBytes makes the bomb brotli.
        QByteArray encoding;
    };

    struct Request {
        QString scheme;  // "https" or "http"
        QString method;
        QString path;
        QMap<QString, QString> headers;  // names in lower case
        QByteArray body;
    };

    // Starts the server; aborts the test program when it cannot.
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // "127.0.0.1:<port>": the host part of an address, for both schemes.
    QString Host() const;
    // The test authority's certificate (PEM), for the client to trust.
    QString CaFile() const;

    void SetAnswer(const Answer& answer, Scheme scheme = Scheme::Any);
    void SetTls(Tls mode);
    // The requests received so far, oldest first.
    std::vector<Request> Requests();
    // Forgets the requests and restores the default answer (200, empty) and normal TLS.
    void Reset();

private:
    QByteArray Command(const QByteArray& json);

    QProcess process_;
    int port_ = 0;
    QString caFile_;
};

// A loopback port on which nothing listens: connections to it are refused.
int UnusedLoopbackPort();
