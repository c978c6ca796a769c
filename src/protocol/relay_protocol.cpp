/*
 * Writes and reads the JSON bodies and the status query exchanged by the cashier and the relay.
 * Requests are read strictly: the first rule broken ends the reading with an error code. Answers
 * are read leniently: missing or odd fields get a fallback or drop one entry, so a single bad
 * value does not lose the rest. The writers build on orderedJsonText and splice text by hand where
 * arrays or stored JSON must go in. No function keeps state between calls.
 */
#include "protocol/relay_protocol.h"

#include "vocabulary/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

QByteArray errorBody(const QString &code)
{
    return orderedJsonText({{QStringLiteral("error"), code}}).toUtf8();
}

// The order matters: readMessageRequest fills its params list in this order, whatever the order in
// the JSON. The empty list also serves there as the sign of an unknown template.
QStringList templateParamKeys(const QString &templateName)
{
    if (templateName == kOrderReadyTemplate)
        return {QStringLiteral("customer_name"), QStringLiteral("laundry_name"), QStringLiteral("location"),
                QStringLiteral("order_no")};
    if (templateName == kOrderInvoiceTemplate)
        return {QStringLiteral("customer_name"), QStringLiteral("laundry_name"), QStringLiteral("order_no"),
                QStringLiteral("total"),         QStringLiteral("due"),          QStringLiteral("subscription")};
    return {};
}

bool templateTakesDocument(const QString &templateName)
{
    return templateName == kOrderInvoiceTemplate;
}

bool validRecipient(const QString &to)
{
    // Twelve digits in all, with no plus sign, spaces or leading zeros. The pattern is static so
    // it is compiled only once.
    static const QRegularExpression pattern(QStringLiteral("^966[0-9]{9}$"));
    return pattern.match(to).hasMatch();
}

QByteArray messageRequestBody(const QString &to, const QString &templateName, const QString &clientRef,
                              const QString &paramsText, const std::optional<MessageDocument> &document)
{
    // The params go out as stored when they are a JSON object, keeping their key order.
    QByteArray params = paramsText.trimmed().toUtf8();
    // The text is spliced into the body unescaped, so anything that does not parse as an object is
    // replaced by {} to keep the body valid JSON.
    if (!QJsonDocument::fromJson(params).isObject())
        params = "{}";
    QByteArray body = orderedJsonText({
                                          {QStringLiteral("to"), to},
                                          {QStringLiteral("template"), templateName},
                                          {QStringLiteral("client_ref"), clientRef},
                                      })
                          .toUtf8();
    // orderedJsonText ends with the closing brace. Removing it lets params and document follow as
    // further keys, and the brace is put back at the end.
    body.chop(1); // reopen the object
    body += ",\"params\":" + params;
    if (document) {
        body += ",\"document\":"
                + orderedJsonText({{QStringLiteral("filename"), document->filename},
                                   {QStringLiteral("base64"), QString::fromLatin1(document->data.toBase64())}})
                      .toUtf8();
    }
    body += '}';
    return body;
}

// The order of the checks decides which code a request with several faults gets: field kinds
// first, then client_ref, the recipient, the template, its params and last the document.
std::variant<MessageRequest, QString> readMessageRequest(const QByteArray &body)
{
    const auto object = jsonObject(body);
    if (!object)
        return relayerror::badJson;
    const QJsonValue to = object->value(QLatin1String("to"));
    const QJsonValue templ = object->value(QLatin1String("template"));
    const QJsonValue ref = object->value(QLatin1String("client_ref"));
    const QJsonValue params = object->value(QLatin1String("params"));
    const QJsonValue document = object->value(QLatin1String("document"));
    // A missing key reads as undefined, which is neither text nor an object, so this covers absent
    // fields as well as those of the wrong kind.
    if (!to.isString() || !templ.isString() || !ref.isString() || !params.isObject())
        return relayerror::badRequest;
    MessageRequest m;
    m.to = to.toString();
    m.templateName = templ.toString();
    m.clientRef = ref.toString();
    if (m.clientRef.isEmpty() || m.clientRef.size() > kMaxClientRefLength)
        return relayerror::badRequest;
    if (!validRecipient(m.to))
        return relayerror::badPhone;
    const QStringList keys = templateParamKeys(m.templateName);
    if (keys.isEmpty())
        return relayerror::unknownTemplate;
    const QJsonObject values = params.toObject();
    // Only the template's own keys are looked up, so extra params are ignored. Each key must be
    // present as text or a number: 57 becomes "57", while null, true or a missing key is refused.
    for (const QString &key : keys) {
        const QJsonValue v = values.value(key);
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isDouble())
            text = jsonNumberText(v.toDouble());
        else
            return relayerror::badParams;
        if (text.size() > kMaxParamLength)
            return relayerror::badParams;
        m.params << text;
    }
    // An explicit null counts as no document, the same as leaving the key out.
    if (!document.isUndefined() && !document.isNull()) {
        // toObject gives an empty object for any other kind, so the lookups below can run before
        // document.isObject() is tested.
        const QJsonObject doc = document.toObject();
        const QJsonValue name = doc.value(QLatin1String("filename"));
        const QJsonValue data = doc.value(QLatin1String("base64"));
        if (!document.isObject() || !name.isString() || !data.isString() || name.toString().trimmed().isEmpty()
            || name.toString().size() > 240)
            return relayerror::badDocument;
        // The size limit applies to the decoded bytes, not to the longer base64 text: exactly
        // 8388608 bytes pass and one more is refused.
        const auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // toLatin1 turns any non-Latin-1 character into "?", which base64 refuses.
        if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > kMaxDocumentBytes)
            return relayerror::badDocument;
        m.document = MessageDocument{name.toString(), decoded.decoded};
    }
    // Works both ways: an invoice message without its document is refused, and so is a document on
    // a template that takes none.
    if (templateTakesDocument(m.templateName) != m.document.has_value())
        return relayerror::badDocument;
    return m;
}

namespace {

// Ids may come as text or as numbers; the cashier keeps them as text.
std::optional<QString> idText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return jsonNumberText(v.toDouble());
    return std::nullopt;
}

} // namespace

bool isRelayStatus(const QString &status)
{
    return status == QLatin1String("sent") || status == QLatin1String("delivered") || status == QLatin1String("read")
           || status == QLatin1String("failed");
}

SendReceipt readSendReceipt(const QByteArray &body)
{
    const QJsonObject answer = answerObject(body);
    SendReceipt receipt;
    // An unknown status still means the relay took the message; storing it would
    // break the outbox's check and send the row again every tick.
    receipt.status = answerText(answer, QStringLiteral("status")).value_or(QStringLiteral("sent"));
    if (!isRelayStatus(receipt.status))
        receipt.status = QStringLiteral("sent");
    receipt.serverId = idText(answer.value(QStringLiteral("id")));
    receipt.error = answerText(answer, QStringLiteral("error"));
    return receipt;
}

QByteArray sendReceiptBody(const SendReceipt &receipt)
{
    // The id key is written even when there is no server id; it then holds an empty text.
    OrderedJson fields{{QStringLiteral("id"), receipt.serverId.value_or(QString())},
                       {QStringLiteral("status"), receipt.status}};
    if (receipt.error)
        fields.append({QStringLiteral("error"), *receipt.error});
    return orderedJsonText(fields).toUtf8();
}

QList<RelayStatus> readStatusList(const QByteArray &body)
{
    QList<RelayStatus> out;
    // Both a bare array and {"list": [...]} arrive here under "list", because answerObject wraps
    // the first and passes the second through. A null or any other kind becomes an empty array,
    // giving an empty result.
    for (const QJsonValue &v : answerObject(body).value(QStringLiteral("list")).toArray()) {
        const QJsonObject entry = v.toObject();
        const auto serverId = idText(entry.value(QStringLiteral("id")));
        const auto state = answerText(entry, QStringLiteral("status"));
        // Entries are judged one by one, so a bad one is skipped and its neighbours are kept.
        if (serverId && state && isRelayStatus(*state))
            out << RelayStatus{*serverId, *state, answerText(entry, QStringLiteral("error"))};
    }
    return out;
}

QByteArray statusListBody(const QList<RelayStatus> &list)
{
    QByteArray body = "{\"list\":[";
    for (qsizetype i = 0; i < list.size(); ++i) {
        const RelayStatus &s = list.at(i);
        OrderedJson fields{{QStringLiteral("id"), s.serverId}, {QStringLiteral("status"), s.status}};
        if (s.error)
            fields.append({QStringLiteral("error"), *s.error});
        if (i > 0)
            body += ',';
        body += orderedJsonText(fields).toUtf8();
    }
    body += "]}";
    return body;
}

// Takes the query without its leading "?". Parameters other than ids are ignored, but one bad id
// refuses the whole request.
std::optional<QStringList> readStatusIds(const QByteArray &query)
{
    std::optional<QByteArray> value;
    for (const QByteArray &pair : query.split('&')) {
        if (pair.startsWith("ids=")) {
            if (value)
                return std::nullopt; // two lists: which one was meant?
            value = pair.mid(4);
        }
    }
    if (!value)
        return std::nullopt;
    QStringList ids;
    // "ids=" is a valid request for no ids and gives an empty list, unlike a query with no ids at
    // all. It must return here, since splitting an empty value yields one empty part, which the
    // loop refuses.
    if (value->isEmpty())
        return ids;
    // Splitting comes before percent-decoding, so a "%2C" inside an id stays part of that id.
    // "a,,b" is refused for its empty middle part.
    for (const QByteArray &part : value->split(',')) {
        const auto id = strictUtf8(QByteArray::fromPercentEncoding(part));
        if (!id || id->isEmpty() || id->size() > 64)
            return std::nullopt;
        ids << *id;
        // Checked after adding, so 100 ids pass and the 101st ends the reading.
        if (ids.size() > kStatusIdsPerRequest)
            return std::nullopt;
    }
    return ids;
}

QByteArray accountBody(qint64 used, qint64 quota)
{
    return orderedJsonText({{QStringLiteral("used"), used}, {QStringLiteral("quota"), quota}}).toUtf8();
}
