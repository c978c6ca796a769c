#pragma once
// HTTP/1.1 as the relay speaks it: an incremental reader of requests (what comes
// from shops and from the Cloud API's webhook, so it takes nothing on trust and
// has hard limits) and the writer of responses. Bodies come with Content-Length
// only; a chunked request is refused.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QByteArray path;   // before "?"
    QByteArray query;  // after "?", without it
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, values trimmed
    QByteArray body;
    bool keepAlive = true;

    // The first header of that name (lower case), or a null array.
    QByteArray header(const QByteArray &lowerName) const;
};

class HttpRequestReader {
public:
    static constexpr qsizetype kMaxHead = 16 * 1024;
    static constexpr qsizetype kMaxBody = 12 * 1024 * 1024;
    static constexpr int kMaxHeaders = 100;

    // Appends received bytes.
    void feed(const QByteArray &data) { buffer_ += data; }

    // The next complete request, or nothing while one is incomplete or after an
    // error. Once error() is set the connection is to be answered with it and closed.
    std::optional<HttpRequest> next();
    // 0 while the input is sound, else the status to answer: 400 (malformed),
    // 413 (body too long), 431 (head too long), 501 (transfer coding), 505 (version).
    int error() const { return error_; }
    qsizetype buffered() const { return buffer_.size(); }

private:
    std::optional<HttpRequest> fail(int status)
    {
        error_ = status;
        buffer_.clear();
        return std::nullopt;
    }
    QByteArray buffer_;
    int error_ = 0;
};

// The status line's reason for the statuses the relay uses.
QByteArray reasonPhrase(int status);

// A whole response with Content-Length (and Connection: close when asked).
QByteArray httpResponse(int status, const QByteArray &contentType, const QByteArray &body,
                        const QList<QPair<QByteArray, QByteArray>> &headers = {}, bool close = false);
