#pragma once

// One HTML form post to the maker's web server.

#include "core/error.h"

#include <QString>
#include <QStringList>

// Posts `lines` ("name=value", in order) as an HTML form to `address` over HTTPS and returns the
// response body, of any status (500 included), as text. Nothing goes in the clear: any address but
// an "https" one fails before anything is sent, and proxies from the environment only carry the
// TLS connection. The connection (the TLS handshake included) may take `timeoutMs`, and the whole
// answer must then arrive within `timeoutMs` more. An answer larger than MaxAnswerBytes (once
// decompressed) ends the exchange. Throws Error with the reason when the exchange fails;
// RefusedCertificate when the server's certificate was not accepted. Safe to call from any thread.
QString PostForm(const QString& address, const QStringList& lines, int timeoutMs);

// The most of an answer that is read: the largest real one is a few lines.
constexpr qsizetype MaxAnswerBytes = 64 * 1024;

// The server's certificate was refused (untrusted, expired, for another host): what a party in
// the middle looks like.
class RefusedCertificate : public Error {
public:
    using Error::Error;
};

// Tests trust their own certificate authority, given as a PEM file; empty restores the system's.
// Set before any post starts.
void SetCaFileForTesting(const QString& path);
