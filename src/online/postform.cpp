#include "online/postform.h"

#include <QStringDecoder>

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace {

// Never destroyed: a post may still run after main has returned.
QString& CaFile = *new QString();

// libcurl's global set-up is not safe to run beside other threads; a function-local static runs
// it once, at the first post, whichever thread makes it.
void InitCurlOnce()
{
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK)
        throw Error(QString::fromUtf8(curl_easy_strerror(init)));
}

// The form encoding: each line's name (before the first "=") and value percent-encoded from
// UTF-8, a space as "+", letters, digits and "-._~*" as they are; pairs joined by "&".
QByteArray FormBody(const QStringList& lines)
{
    const auto encode = [](const QString& text) {
        return text.toUtf8().toPercentEncoding(" *").replace(' ', '+');
    };
    QByteArrayList pairs;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        const QString name = equals < 0 ? line : line.first(equals);
        const QString value = equals < 0 ? QString() : line.sliced(equals + 1);
        pairs << encode(name) + '=' + encode(value);
    }
    return pairs.join('&');
}

// The charset parameter of a Content-Type value, or empty.
QByteArray Charset(const char* contentType)
{
    if (!contentType)
        return {};
    for (QByteArray parameter : QByteArray(contentType).split(';')) {
        parameter = parameter.trimmed();
        if (parameter.toLower().startsWith("charset=")) {
            QByteArray name = parameter.sliced(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.sliced(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

// The body decoded by the declared character set, UTF-8 when none is declared.
QString DecodeBody(const QByteArray& body, const QByteArray& charset)
{
    QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.constData());
    if (!decoder.isValid())
        throw Error(QStringLiteral("The server's answer is in an unknown character set: %1")
                        .arg(QString::fromLatin1(charset)));
    return decoder(body);
}

// What the callbacks of one exchange share with it. They run inside libcurl's C code: they never
// throw, and stop the transfer by the values they return.
struct Transfer {
    CURL* handle = nullptr;
    QByteArray answer;
    bool tooLarge = false;
    bool outOfMemory = false;
    std::chrono::steady_clock::time_point started;
    std::chrono::milliseconds answerTime{0};
    bool answerLate = false;
    // The content codings the answer's headers name so far, "identity" left out.
    QByteArrayList codings;
    QByteArray refusedCoding;
};

// Ends the transfer at an answer whose Content-Encoding is other than none, identity or one gzip:
// libcurl would undo every coding it was built with (deflate, br, zstd, gzip twice), and each
// decoder is more code that a hostile answer reaches and more memory that it takes.
size_t CheckHeader(char* data, size_t size, size_t count, void* target) noexcept
{
    auto* transfer = static_cast<Transfer*>(target);
    const size_t length = size * count;
    try {
        const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {  // a new answer (after a proxy's, say) starts afresh
            transfer->codings.clear();
            return length;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.first(colon).trimmed().toLower() != "content-encoding")
            return length;
        for (const QByteArray& coding : line.sliced(colon + 1).split(',')) {
            const QByteArray name = coding.trimmed().toLower();
            if (!name.isEmpty() && name != "identity")
                transfer->codings << name;
        }
        if (transfer->codings.isEmpty() || transfer->codings == QByteArrayList{"gzip"})
            return length;
        transfer->refusedCoding = transfer->codings.join(", ").left(64);
    } catch (...) {
        transfer->outOfMemory = true;
    }
    return 0;  // any count but the one handed over ends the transfer
}

size_t Collect(char* data, size_t size, size_t count, void* target) noexcept
{
    auto* transfer = static_cast<Transfer*>(target);
    const size_t length = size * count;
    if (length > size_t(MaxAnswerBytes - transfer->answer.size())) {
        transfer->tooLarge = true;
        return 0;  // any count but the one handed over ends the transfer
    }
    try {
        transfer->answer.append(data, qsizetype(length));
    } catch (...) {
        transfer->outOfMemory = true;
        return 0;
    }
    return length;
}

// Ends the transfer when the answer has not come whole within its time after the TLS connection
// was made. libcurl calls this at least about once a second, also while nothing arrives.
int WatchAnswerTime(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    auto* transfer = static_cast<Transfer*>(target);
    curl_off_t connectedUs = 0;
    if (curl_easy_getinfo(transfer->handle, CURLINFO_APPCONNECT_TIME_T, &connectedUs) != CURLE_OK ||
        connectedUs <= 0)
        return 0;  // still connecting: the connection's own time-out applies
    const auto deadline =
        transfer->started + std::chrono::microseconds(connectedUs) + transfer->answerTime;
    if (std::chrono::steady_clock::now() < deadline)
        return 0;
    transfer->answerLate = true;
    return 1;
}

bool IsCertificateRefusal(CURLcode code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

QString PostForm(const QString& address, const QStringList& lines, int timeoutMs)
{
    InitCurlOnce();
    const EasyHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw Error(QStringLiteral("The connection cannot be prepared"));

    HeaderList headers(nullptr, curl_slist_free_all);
    const auto addHeader = [&](const char* header) {
        curl_slist* list = curl_slist_append(headers.get(), header);
        if (!list)
            throw Error(QStringLiteral("The request cannot be prepared"));
        headers.release();
        headers.reset(list);
    };
    addHeader("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    addHeader("Connection: close");
    addHeader("Expect:");  // the whole form goes at once, without waiting for a go-ahead

    const QByteArray url = address.toUtf8();
    const QByteArray body = FormBody(lines);
    const QByteArray caFile = CaFile.toLocal8Bit();
    Transfer transfer;
    transfer.handle = curl.get();
    transfer.answerTime = std::chrono::milliseconds(timeoutMs);
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* const handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    // HTTPS alone, for the address and for any redirection; a proxy from the environment (see
    // README) is asked for a tunnel, through which TLS runs end to end.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, WatchAnswerTime);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // gzip alone: the fewer decoders an answer from the network reaches, the better. libcurl
    // decodes whatever the answer names, so its headers are checked first.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, CheckHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    if (!caFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());

    transfer.started = std::chrono::steady_clock::now();
    const CURLcode result = curl_easy_perform(handle);
    if (transfer.tooLarge)
        throw Error(
            QStringLiteral("The server's answer is larger than %1 bytes").arg(MaxAnswerBytes));
    if (!transfer.refusedCoding.isEmpty())
        throw Error(QStringLiteral("The server's answer is in an encoding that is not read: %1")
                        .arg(QString::fromLatin1(transfer.refusedCoding)));
    if (transfer.outOfMemory)
        throw Error(QStringLiteral("The server's answer does not fit in memory"));
    if (transfer.answerLate)
        throw Error(QStringLiteral("The server's answer did not come within %1 ms of connecting")
                        .arg(timeoutMs));
    if (result != CURLE_OK) {
        const QString reason =
            QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        if (IsCertificateRefusal(result))
            throw RefusedCertificate(reason);
        throw Error(reason);
    }
    const char* contentType = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
    return DecodeBody(transfer.answer, Charset(contentType));
}

void SetCaFileForTesting(const QString& path)
{
    CaFile = path;
}
