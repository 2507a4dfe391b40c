#pragma once

// One HTML form post to the maker's web server.

#include "core/error.h"

#include <QString>
#include <QStringList>

// Posts `lines` ("name=value", in order) as an HTML form to `address` and returns the response
// body as text. An address beginning with "https://" goes over TLS: the body of any status comes
// back, 500 included. Any other address goes as plain HTTP, where a status outside 2xx throws.
// `timeoutMs` bounds the connection (the TLS handshake included) and, once more, the wait for the
// answer. Throws Error with the reason when the exchange fails; RefusedCertificate when the
// server's certificate was not accepted. Safe to call from any thread.
QString PostForm(const QString& address, const QStringList& lines, int timeoutMs);

// The server's certificate was refused (untrusted, expired, for another host): what a party in
// the middle looks like. Callers must not repeat such a post over plain HTTP.
class RefusedCertificate : public Error {
public:
    using Error::Error;
};

// Tests trust their own certificate authority, given as a PEM file; empty restores the system's.
// Set before any post starts.
void SetCaFileForTesting(const QString& path);
