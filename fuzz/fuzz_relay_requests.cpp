// The relay's readers of what shops and the Cloud API send: HTTP requests (the
// same requests whether the bytes come whole or in pieces, each within the
// limits, or a clear refusal), the message body (anything accepted is a message
// the Cloud API can take, and reads back the same once written again), the
// status query and the webhook's notifications.

#include "fuzz_support.h"
#include "http.h"
#include "webhook.h"

#include "protocol/relay_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The requests completed before reading stopped, and the reader's final error, where 0 means none.
struct Outcome {
    QList<HttpRequest> requests;
    int error = 0;
};

// With null pieces the data goes in as one feed; otherwise it is cut into chunks of 1 to 64 bytes.
// An exhausted provider returns the lower bound, 1, so the loop still advances to the end.
Outcome readAll(const QByteArray &data, FuzzedDataProvider *pieces)
{
    HttpRequestReader reader;
    Outcome out;
    qsizetype at = 0;
    while (at < data.size() && !reader.error()) {
        const qsizetype n = pieces ? pieces->ConsumeIntegralInRange<qsizetype>(1, 64) : data.size();
        reader.feed(data.mid(at, n));
        at += n;
        // One feed can complete several requests, so the reader is drained before the next chunk
        // goes in.
        while (auto r = reader.next())
            out.requests << *r;
    }
    out.error = reader.error();
    return out;
}

void httpRequests(const QByteArray &data, FuzzedDataProvider &pieces)
{
    const Outcome whole = readAll(data, nullptr);
    const Outcome split = readAll(data, &pieces);
    FUZZ_CHECK(whole.error == split.error);
    // The loop below indexes both lists with the same i, so equal sizes have to be established
    // first.
    FUZZ_CHECK(whole.requests.size() == split.requests.size());
    static const QList<int> kErrors = {0, 400, 413, 431, 501, 505};
    FUZZ_CHECK(kErrors.contains(whole.error));
    for (qsizetype i = 0; i < whole.requests.size(); ++i) {
        const HttpRequest &a = whole.requests[i];
        const HttpRequest &b = split.requests[i];
        FUZZ_CHECK(a.target == b.target && a.body == b.body && a.headers == b.headers && a.keepAlive == b.keepAlive);
        FUZZ_CHECK(a.path.startsWith('/'));
        FUZZ_CHECK(a.body.size() <= HttpRequestReader::kMaxBody);
        FUZZ_CHECK(a.headers.size() <= HttpRequestReader::kMaxHeaders);
        for (const auto &[name, value] : a.headers)
            FUZZ_CHECK(name == name.toLower() && !name.isEmpty());
    }
}

void messageBody(const QByteArray &data)
{
    const auto read = readMessageRequest(data);
    // The variant holds either a refusal code or the message. A refusal ends the check, but its
    // code may not be empty.
    if (const auto *code = std::get_if<QString>(&read)) {
        FUZZ_CHECK(!code->isEmpty());
        return;
    }
    const MessageRequest &m = std::get<MessageRequest>(read);
    FUZZ_CHECK(validRecipient(m.to));
    const QStringList keys = templateParamKeys(m.templateName);
    // Parameters are matched to keys by position, so the sizes must agree before params is rebuilt
    // from keys[i] and m.params[i].
    FUZZ_CHECK(!keys.isEmpty() && keys.size() == m.params.size());
    FUZZ_CHECK(!m.clientRef.isEmpty() && m.clientRef.size() <= kMaxClientRefLength);
    FUZZ_CHECK(templateTakesDocument(m.templateName) == m.document.has_value());
    // Written again as the cashier writes it, it reads back the same.
    QJsonObject params;
    for (qsizetype i = 0; i < keys.size(); ++i)
        params.insert(keys[i], m.params[i]);
    const QByteArray again = messageRequestBody(m.to, m.templateName, m.clientRef,
                                                QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)),
                                                m.document);
    const auto reread = readMessageRequest(again);
    // The type is tested first because std::get throws when the variant holds the refusal code.
    FUZZ_CHECK(std::holds_alternative<MessageRequest>(reread) && std::get<MessageRequest>(reread) == m);
}

void statusQuery(const QByteArray &data)
{
    if (const auto ids = readStatusIds(data)) {
        FUZZ_CHECK(ids->size() <= kStatusIdsPerRequest);
        for (const QString &id : *ids)
            FUZZ_CHECK(!id.isEmpty());
    }
}

void webhook(const QByteArray &data)
{
    if (const auto statuses = readWebhookStatuses(data))
        for (const WebhookStatus &s : *statuses) {
            FUZZ_CHECK(!s.wamid.isEmpty());
            FUZZ_CHECK(isRelayStatus(s.status));
            // An equivalence: a failed status must carry an error text, and every other status
            // must carry none.
            FUZZ_CHECK(s.error.isEmpty() == (s.status != QLatin1String("failed")));
        }
    // The signature is made of up to 64 leading bytes of the payload itself, and it must be
    // refused for every input, short and empty ones included.
    FUZZ_CHECK(!validWebhookSignature("secret", data, "sha256=" + data.left(64)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    // The chunk sizes come from the same bytes as the data, so one input fixes both the content
    // and where it is cut, and a crash can be replayed.
    FuzzedDataProvider pieces(bytes, size);
    httpRequests(data, pieces);
    messageBody(data);
    statusQuery(data);
    webhook(data);
    return 0;
}
