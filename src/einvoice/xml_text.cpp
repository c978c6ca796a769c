#include "einvoice/xml_text.h"

namespace {

void startTag(QByteArray &out, const char *name, const XmlAttributes &attributes)
{
    out += '<';
    out += name;
    for (const auto &[key, value] : attributes) {
        out += ' ';
        out += key;
        out += "=\"";
        out += xmlAttributeEscaped(value);
        out += '"';
    }
    out += '>';
}

// Control characters other than tab, newline and carriage return cannot appear
// in XML at all, escaped or not: a name pasted with one loses it.
bool isWritable(char c)
{
    const auto u = quint8(c);
    return u >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

// Canonical XML escapes & and < everywhere, > in text, " and tab and newline in
// attribute values, and carriage return in both.
QByteArray escaped(const QString &text, bool attribute)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += attribute ? ">" : "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\t': out += attribute ? "&#x9;" : "\t"; break;
        case '\n': out += attribute ? "&#xA;" : "\n"; break;
        case '\r': out += "&#xD;"; break;
        default:
            if (isWritable(c))
                out += c;
        }
    }
    return out;
}

} // namespace

QByteArray xmlTextEscaped(const QString &text)
{
    return escaped(text, false);
}

QByteArray xmlAttributeEscaped(const QString &text)
{
    return escaped(text, true);
}

XmlText &XmlText::open(const char *name, const XmlAttributes &attributes)
{
    startTag(out_, name, attributes);
    open_.append(QByteArray(name));
    return *this;
}

XmlText &XmlText::close()
{
    Q_ASSERT(!open_.isEmpty());
    out_ += "</";
    out_ += open_.takeLast();
    out_ += '>';
    return *this;
}

XmlText &XmlText::leaf(const char *name, const QString &text, const XmlAttributes &attributes)
{
    startTag(out_, name, attributes);
    out_ += xmlTextEscaped(text);
    out_ += "</";
    out_ += name;
    out_ += '>';
    return *this;
}

XmlText &XmlText::raw(const QByteArray &canonical)
{
    out_ += canonical;
    return *this;
}
