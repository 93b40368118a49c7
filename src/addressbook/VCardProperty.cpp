/*
 * Splits a vCard content line into group, name, raw parameters and raw value, and reads the
 * meaning of the parameters it knows into types, encoding, charset, pref and uri. Both the header
 * split and the colon search ignore separators inside double quotes. line() joins the raw parts
 * back together, and text() decodes the value using the encoding and charset found by parse().
 * nameOf() reads only the name, for quick checks without a full parse.
 */
#include "addressbook/VCardProperty.h"

#include "addressbook/VCardText.h"

#include <algorithm>

namespace {

QList<QByteArray> splitParameters(QByteArrayView header)
{
    // For example, TEL;TYPE="a;b";PREF=1 gives "TEL", "TYPE=\"a;b\"" and "PREF=1". There is always
    // at least one part, even for an empty header, so parts.first() is valid.
    QList<QByteArray> parts;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (header[i] == '"')
            quoted = !quoted;
        else if (header[i] == ';' && !quoted) {
            parts.append(header.sliced(start, i - start).toByteArray());
            start = i + 1;
        }
    }
    parts.append(header.sliced(start).toByteArray());
    return parts;
}

QByteArray unquoted(QByteArray value)
{
    // Every double quote is removed, not only the enclosing ones, before the blanks are trimmed.
    value.replace('"', QByteArray());
    return value.trimmed();
}

} // namespace

bool VCardProperty::parse(const QByteArray& line, VCardProperty& p)
{
    // The header ends at the first colon outside double quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A line with no colon outside quotes is not a property; p is left unchanged in that case.
    if (colon < 0)
        return false;
    const QList<QByteArray> parts = splitParameters(QByteArrayView(line).first(colon));
    p.spelling = parts.first();
    // Every derived field is reset here, so a VCardProperty reused across lines keeps nothing from
    // the previous one.
    p.group.clear();
    // The split is at the last dot, so "a.b.TEL" gives the group "a.b".
    if (const qsizetype dot = p.spelling.lastIndexOf('.'); dot >= 0) {
        // "item1.TEL" is a TEL in group item1
        p.group = p.spelling.left(dot);
        p.spelling = p.spelling.mid(dot + 1);
    }
    p.name = unquoted(p.spelling).toUpper();
    p.parameters.clear();
    p.types.clear();
    p.encoding.clear();
    p.charset.clear();
    p.pref = 101;
    p.uri = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray& param = parts[i];
        const qsizetype eq = param.indexOf('=');
        // The parameter is stored exactly as written, so line() can write it back; the unquoted,
        // upper-case key and value below are used only to read its meaning.
        p.parameters.append({eq < 0 ? param : param.left(eq), eq < 0 ? QByteArray() : param.mid(eq + 1), eq >= 0});
        const QByteArray key = unquoted(eq < 0 ? param : param.left(eq)).toUpper();
        const QByteArray value = eq < 0 ? QByteArray() : unquoted(param.mid(eq + 1));
        if (eq < 0) {
            // vCard 2.1 allows a parameter's value alone: TEL;WORK;VOICE or NOTE;QUOTED-PRINTABLE.
            if (key == "QUOTED-PRINTABLE" || key == "BASE64" || key == "8BIT" || key == "7BIT")
                p.encoding = key;
            else if (key == "PREF")
                p.pref = std::min(p.pref, 1);
            else
                p.types.append(key);
        } else if (key == "TYPE") {
            // For example, TYPE=work,pref adds WORK to types and sets pref to 1.
            for (const QByteArray& t : value.toUpper().split(',')) {
                const QByteArray type = t.trimmed();
                if (type == "PREF")
                    p.pref = std::min(p.pref, 1);
                else if (!type.isEmpty())
                    p.types.append(type);
            }
        } else if (key == "ENCODING") {
            p.encoding = value.toUpper();
        } else if (key == "CHARSET") {
            p.charset = value;
        } else if (key == "PREF") {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (ok)
                p.pref = std::min(p.pref, std::clamp(n, 1, 100));
        } else if (key == "VALUE") {
            // A later VALUE parameter overrides an earlier one.
            p.uri = value.toUpper() == "URI";
        }
    }
    // The value is kept raw, including any blanks around it.
    p.value = line.mid(colon + 1);
    return true;
}

QByteArray VCardProperty::nameOf(const QByteArray& line)
{
    qsizetype end = 0;
    // The scan stops at the first ';' or ':' or at 256 bytes, without regard to quotes. For
    // example, "item1.tel;type=cell:..." gives "TEL".
    while (end < line.size() && end < 256 && line[end] != ';' && line[end] != ':')
        ++end;
    QByteArray name = line.left(end).trimmed().toUpper();
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.mid(dot + 1);
    return name;
}

QByteArray VCardProperty::line() const
{
    QByteArray out;
    // The size is only an estimate of 16 bytes per parameter, to avoid most reallocations.
    out.reserve(group.size() + name.size() + value.size() + 16 * parameters.size() + 2);
    if (!group.isEmpty())
        out += group + '.';
    // A property built in code has no spelling, so its upper-case name is written instead.
    out += spelling.isEmpty() ? name : spelling;
    for (const Parameter& param : parameters) {
        out += ';';
        out += param.name;
        if (param.hasValue)
            out += '=' + param.value;
    }
    out += ':';
    out += value;
    return out;
}

QString VCardProperty::text() const
{
    QByteArray bytes = value;
    // The encoding is compared in upper case, because parse() stores it that way. "B" is vCard
    // 3.0's name for base64.
    if (encoding == "QUOTED-PRINTABLE")
        bytes = VCardText::fromQuotedPrintable(bytes);
    else if (encoding == "B" || encoding == "BASE64")
        bytes = QByteArray::fromBase64(bytes.trimmed());
    return VCardText::decode(bytes, charset);
}
