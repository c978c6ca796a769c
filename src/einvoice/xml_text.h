#pragma once
// XML written directly in its canonical form (Canonical XML 1.1 of a document
// without comments, processing instructions or a DTD): every element has a start
// and an end tag, namespace declarations come before the attributes, attributes
// keep the order they are given in (callers give them sorted by name), and text
// and attribute values are escaped as canonicalisation escapes them. A document
// written this way hashes the same whether its text is hashed as written or
// parsed and canonicalised first, which is what an e-invoice's hash needs.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using XmlAttributes = QList<QPair<QByteArray, QString>>;

class XmlText {
public:
    // <name attributes...>
    XmlText &open(const char *name, const XmlAttributes &attributes = {});
    // </name> of the innermost open element.
    XmlText &close();
    // <name attributes...>text</name>
    XmlText &leaf(const char *name, const QString &text, const XmlAttributes &attributes = {});
    // Text already canonical (a piece written by another XmlText).
    XmlText &raw(const QByteArray &canonical);

    const QByteArray &bytes() const { return out_; }
    bool balanced() const { return open_.isEmpty(); }

private:
    QByteArray out_;
    QList<QByteArray> open_;
};

// Text escaped as canonical XML writes character data: & < > and carriage return.
QByteArray xmlTextEscaped(const QString &text);
// An attribute value escaped as canonical XML writes it: & < " tab, newline, carriage return.
QByteArray xmlAttributeEscaped(const QString &text);
