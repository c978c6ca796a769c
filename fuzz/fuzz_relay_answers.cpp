// The relay's answers: whatever a server (or something pretending to be one)
// sends, the send receipt and the status list hold only states the outbox can
// store, and a well-formed answer is read exactly as sent.

#include "fuzz_support.h"
#include "messaging/message_sender.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QStringList kStates = {QStringLiteral("sent"), QStringLiteral("delivered"), QStringLiteral("read"),
                             QStringLiteral("failed")};

// Status and body are drawn separately, so any status can meet any bytes. The readers have no way
// to refuse here: even for garbage, readSendReceipt must come back with one of the four states.
void anyAnswer(int status, const QByteArray &body)
{
    const SendReceipt receipt = readSendReceipt(body);
    FUZZ_CHECK(kStates.contains(receipt.status));

    const QList<RelayStatus> list = readStatusList(body);
    for (const RelayStatus &entry : list)
        FUZZ_CHECK(kStates.contains(entry.status));

    const ConnectionTest test = connectionResult(HttpAnswer{status, body});
    // The test result rests on the status alone: 200 with an unreadable body is still ok, and 204
    // is not.
    FUZZ_CHECK(test.ok == (status == 200));
    FUZZ_CHECK(!test.text.isEmpty());

    // Holds in one direction only: a body read as an object must be strict UTF-8, but valid UTF-8
    // need not be an object.
    if (jsonObject(body))
        FUZZ_CHECK(strictUtf8(body).has_value());
}

// The error text is sent with every state, "sent" included, and must come back unchanged.
void wellFormedAnswer(FuzzedDataProvider &in)
{
    const QString id = fuzz::text(in, 60);
    const QString state = kStates.at(in.ConsumeIntegralInRange<qsizetype>(0, kStates.size() - 1));
    const QString error = fuzz::text(in, 60);
    QJsonObject sent{{QStringLiteral("id"), id}, {QStringLiteral("status"), state}, {QStringLiteral("error"), error}};
    const SendReceipt receipt = readSendReceipt(QJsonDocument(sent).toJson(QJsonDocument::Compact));
    FUZZ_CHECK((receipt == SendReceipt{state, id, error}));

    QJsonArray entries;
    QList<RelayStatus> expected;
    const int n = in.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < n; ++i) {
        const QString entryId = fuzz::text(in, 40);
        const QString entryState = kStates.at(in.ConsumeIntegralInRange<qsizetype>(0, kStates.size() - 1));
        entries.append(QJsonObject{{QStringLiteral("id"), entryId}, {QStringLiteral("status"), entryState}});
        // The entries carry no error key, so the reader must give nullopt, not an empty string.
        expected << RelayStatus{entryId, entryState, std::nullopt};
    }
    // List equality also fixes the order and keeps repeated or empty ids. With n = 0 an empty
    // array must give an empty list.
    FUZZ_CHECK(readStatusList(QJsonDocument(entries).toJson(QJsonDocument::Compact)) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        wellFormedAnswer(in);
    } else {
        const int status = in.ConsumeIntegralInRange(100, 599);
        const std::string body = in.ConsumeRemainingBytesAsString();
        anyAnswer(status, QByteArray(body.data(), qsizetype(body.size())));
    }
    return 0;
}
