/*
 * Cuts a growing byte buffer into whole requests and builds the bytes of responses. Received bytes
 * stay in buffer_ until next() finds a complete head and the whole body it announces. Until then
 * nothing is removed, so the head is parsed again from its start on the next call. A refused
 * request goes through fail(), which empties the buffer and sets a status that stops further
 * parsing.
 */
#include "http.h"

namespace {

bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || QByteArray("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

bool hasControl(const QByteArray &s)
{
    for (char c : s) {
        // Unsigned, so that bytes of 128 and up, as in UTF-8 text, are not taken for negative
        // numbers below 32.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 32 && c != '\t') || u == 127)
            return true;
    }
    return false;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &[name, value] : headers)
        if (name == lowerName)
            return value;
    return {};
}

std::optional<HttpRequest> HttpRequestReader::next()
{
    if (error_)
        return std::nullopt;
    const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer_.size() > kMaxHead)
            return fail(431);
        return std::nullopt;
    }
    if (headEnd > kMaxHead)
        return fail(431);
    // Every line of the head ends with CR LF (the last one's is the first half of the blank line).
    QList<QByteArray> lines = buffer_.left(headEnd + 2).split('\n');
    // The text ends with a line feed, so split() leaves an empty piece at the end.
    lines.removeLast();
    HttpRequest request;
    // Request line: METHOD SP target SP HTTP/1.x
    QByteArray line = lines.first();
    // A line feed without a carriage return before it also splits the head, and shows up here as a
    // line lacking its CR.
    if (!line.endsWith('\r'))
        return fail(400);
    line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') || hasControl(parts[1])
        || parts[1].contains(' '))
        return fail(400);
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        return fail(parts[2].startsWith("HTTP/") ? 505 : 400);
    request.method = parts[0];
    request.target = parts[1];
    const qsizetype q = request.target.indexOf('?');
    request.path = q < 0 ? request.target : request.target.left(q);
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    const bool http10 = parts[2] == "HTTP/1.0";
    request.keepAlive = !http10;
    std::optional<qint64> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray h = lines[i];
        if (!h.endsWith('\r'))
            return fail(400);
        h.chop(1);
        const qsizetype colon = h.indexOf(':');
        if (colon <= 0)
            return fail(400); // also refuses obsolete folded lines
        const QByteArray name = h.left(colon).toLower();
        const QByteArray value = h.mid(colon + 1).trimmed();
        // The name is not trimmed, so "Host : x" fails here on its space.
        if (!isToken(name) || hasControl(value))
            return fail(400);
        if (request.headers.size() >= kMaxHeaders)
            return fail(431);
        request.headers.append({name, value});
        if (name == "content-length") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            // Only plain digits; two different lengths make the body's end unknowable.
            if (!ok || n < 0 || value.isEmpty() || value.front() == '+' || (length && *length != n))
                return fail(400);
            // Catches what the number parser lets through, such as "-0", which gives 0 and passes
            // the test for negatives.
            for (char c : value)
                if (c < '0' || c > '9')
                    return fail(400);
            length = n;
        } else if (name == "transfer-encoding") {
            // Content-Length is the one way a body's end is found here, so chunks would be taken
            // for the start of the next request.
            return fail(501);
        } else if (name == "connection") {
            const QByteArray v = value.toLower();
            if (v.contains("close"))
                request.keepAlive = false;
            else if (v.contains("keep-alive") && http10)
                request.keepAlive = true;
        }
    }
    const qint64 bodyLength = length.value_or(0);
    // Checked before waiting for the body, so an oversized one is refused from its head alone.
    if (bodyLength > kMaxBody)
        return fail(413);
    // With headEnd 50 and a length of 10, the body is bytes 54 to 63 and total is 64.
    const qsizetype total = headEnd + 4 + bodyLength;
    if (buffer_.size() < total)
        return std::nullopt;
    request.body = buffer_.mid(headEnd + 4, bodyLength);
    buffer_.remove(0, total);
    return request;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

QByteArray httpResponse(int status, const QByteArray &contentType, const QByteArray &body,
                        const QList<QPair<QByteArray, QByteArray>> &headers, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    // Sent even for an empty body: on a kept connection the client finds the end of the answer by
    // it.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}
