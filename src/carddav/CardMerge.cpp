/*
 * Turns vCard text into an AddressCard, builds new cards, and writes edits of an AddressCard back
 * into a server's vCard without rewriting the rest of it. merged reads the server card twice: once
 * through toCard for the field values it held before, and once through linesOf as editable lines.
 * For each group of fields that differs from ours, it edits, removes or appends lines, choosing
 * among same-named lines by lowest pref. Added lines go just before END. Lines are then written
 * back, parsed ones re-serialised and unparsed ones as read.
 */
#include "carddav/CardMerge.h"

#include "addressbook/Characters.h"
#include "addressbook/VCardLineReader.h"
#include "addressbook/VCardProperty.h"
#include "addressbook/VCardReader.h"
#include "addressbook/VCardText.h"
#include "addressbook/VCardWriter.h"

#include <QBuffer>

#include <algorithm>
#include <functional>

namespace CardMerge {

namespace {

using namespace CardField;

struct Line
{
    // Every line keeps its text as the reader gave it; on output it is used only for lines that
    // did not parse.
    QByteArray raw; // as read, when it did not parse
    VCardProperty p;
    bool parsed = false;
    // Set by merged to leave the line out of the output; the Line itself stays in the list.
    bool removed = false;
};

// Blank lines are dropped, and a card the reader cannot open gives an empty list.
QList<Line> linesOf(const QByteArray& vcard, bool& version21)
{
    QBuffer buffer;
    buffer.setData(vcard);
    buffer.open(QIODevice::ReadOnly);
    VCardLineReader reader(&buffer);
    QList<Line> out;
    if (!reader.open())
        return out;
    VCardLineReader::Line line;
    while (reader.next(line)) {
        if (line.text.trimmed().isEmpty())
            continue;
        Line l;
        l.raw = line.text;
        l.parsed = VCardProperty::parse(line.text, l.p);
        // After a VERSION:2.1 line the reader reads the following lines under 2.1 rules, and the
        // flag tells merged to write lines unfolded.
        if (l.parsed && l.p.name == "VERSION") {
            version21 = l.p.value.trimmed() == "2.1";
            reader.setVersion21(version21);
        }
        out.append(l);
    }
    return out;
}

// The parse result is ignored; in merged this is fed only lines that merged itself builds.
VCardProperty property(const QByteArray& line)
{
    VCardProperty p;
    VCardProperty::parse(line, p);
    return p;
}

// A new value, written as UTF-8 text: the old encoding and character set no longer apply.
void setValue(VCardProperty& p, const QByteArray& value)
{
    QList<VCardProperty::Parameter> kept;
    for (const VCardProperty::Parameter& param : p.parameters) {
        const QByteArray key = param.name.trimmed().toUpper();
        // Valueless parameters such as QUOTED-PRINTABLE are the 2.1 way to name an encoding, so
        // they go only when they have no value. LABEL goes too because it described the old value;
        // addresses get a new one.
        const bool encodingParam =
            key == "ENCODING" || key == "CHARSET" || key == "LABEL"
            || (!param.hasValue && (key == "QUOTED-PRINTABLE" || key == "BASE64" || key == "8BIT" || key == "7BIT"));
        if (!encodingParam)
            kept.append(param);
    }
    p.parameters = kept;
    p.encoding.clear();
    p.charset.clear();
    p.value = value;
}

// Builds a structured value from its components, so five parts give four ';' separators.
QByteArray joined(const QStringList& parts)
{
    QByteArrayList escaped;
    for (const QString& s : parts)
        escaped.append(VCardWriter::escaped(s));
    return escaped.join(';');
}

QStringList componentsOf(const VCardProperty& p, qsizetype atLeast)
{
    QStringList c = VCardText::components(p.text(), true);
    // Padded so that fixed indexes, up to 6 for ADR, can be written even when the server's value
    // has fewer components.
    while (c.size() < atLeast)
        c.append(QString());
    return c;
}

// What the archive makes of one property alone, to find the line behind a field.
QString fieldOf(const VCardProperty& p, int field, const Sizes& sizes)
{
    // A minimal 4.0 card with a placeholder FN, so the property is read as in a whole card. Its
    // field can then be compared with what toCard gave for the server card.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\n" + p.line() + "\r\nEND:VCARD\r\n";
    const std::optional<AddressCard> c = toCard(card, sizes);
    return c ? (*c)[field] : QString();
}

// The printed form of an address (street; post code and town; country), as a quoted parameter
// value: lines joined by \n, no double quote in it.
QByteArray addressLabel(const QStringList& adr)
{
    QStringList lines;
    // Street (2) on one line, post code (5) and town (3) on the next, then country (6), skipping
    // empty lines. Street "Via Roma 1", code "00100", town "Roma" and no country give "Via Roma
    // 1\n00100 Roma", quoted.
    for (const QString& line : {adr[2], (adr[5] + QLatin1Char(' ') + adr[3]).trimmed(), adr[6]}) {
        if (!line.isEmpty())
            lines << line;
    }
    QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    text.replace('"', '\'').replace("\n", "\\n");
    return '"' + text + '"';
}

} // namespace

std::optional<AddressCard> toCard(const QByteArray& vcard, const Sizes& sizes, bool* shortened)
{
    QBuffer buffer;
    buffer.setData(vcard);
    buffer.open(QIODevice::ReadOnly);
    VCardReader reader(&buffer, sizes);
    VCardReader::Card card;
    // A card the reader skipped is still taken when it was skipped only for having no name.
    if (!reader.open() || !reader.next(card) || (card.skipped && !card.nameless))
        return std::nullopt;
    if (card.nameless) {
        // The first non-empty field in NameFallback order becomes the surname; when none is filled
        // there is no card.
        const auto filled = std::find_if(std::begin(NameFallback), std::end(NameFallback),
                                         [&](int f) { return !card.card[f].isEmpty(); });
        if (filled == std::end(NameFallback))
            return std::nullopt;
        // Already cut to its own field's size; the surname's may be smaller.
        QString& name = card.card[Cognome];
        name = card.card[*filled];
        // A size of 0 or less sets no limit; prefixLength gives how much of the name fits.
        if (sizes[Cognome] > 0 && name.size() > sizes[Cognome]) {
            const qsizetype keep = Characters::prefixLength(name, sizes[Cognome]);
            card.shortened = card.shortened || keep < name.size();
            name.truncate(keep);
        }
    }
    if (shortened)
        *shortened = card.shortened;
    return card.card;
}

QByteArray newCard(const AddressCard& ours, const QByteArray& uid)
{
    QByteArray out = VCardWriter::card(ours);
    // The position just past the end of the VERSION line; the folded UID line goes there.
    const qsizetype afterVersion = out.indexOf("\r\n", out.indexOf("VERSION:")) + 2;
    out.insert(afterVersion, VCardWriter::folded("UID:" + uid));
    return out;
}

QByteArray merged(const QByteArray& server, const AddressCard& ours, const Sizes& sizes)
{
    // nullopt when the server card cannot be read, and changed then treats every group as changed.
    const std::optional<AddressCard> before = toCard(server, sizes);
    bool version21 = false;
    QList<Line> lines = linesOf(server, version21);
    qsizetype end = lines.size();
    // Only lines before the first END are searched or changed; with no END, every line is.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].parsed && lines[i].p.name == "END") {
            end = i;
            break;
        }
    }
    QList<Line> added;
    auto add = [&](const QByteArray& line) { added.append({line, property(line), true, false}); };
    auto changed = [&](std::initializer_list<int> fields) {
        for (int f : fields) {
            if (!before || (*before)[f] != ours[f])
                return true;
        }
        return false;
    };
    // The first line of this name that passes `pick`, in the order the archive reads them.
    auto find = [&](const char* name, const std::function<bool(const VCardProperty&)>& pick = {}) -> Line* {
        Line* best = nullptr;
        for (qsizetype i = 0; i < end; ++i) {
            Line& l = lines[i];
            // A lower pref wins. On equal pref the earlier line stays, since only a strictly lower
            // pref replaces it.
            if (l.parsed && !l.removed && l.p.name == name && (!pick || pick(l.p))
                && (!best || l.p.pref < best->p.pref))
                best = &l;
        }
        return best;
    };

    if (changed({Cognome, Nome})) {
        if (Line* n = find("N")) {
            QStringList c = componentsOf(n->p, 5);
            c[0] = ours[Cognome];
            c[1] = ours[Nome];
            c[2].clear(); // the archive keeps given and additional names together
            setValue(n->p, joined(c));
        } else {
            add("N:" + joined({ours[Cognome], ours[Nome], {}, {}, {}}));
        }
        // The given name, then the family name, trimmed: no given name and "Rossi" give "Rossi".
        // With neither name, the company is used.
        QString full = (ours[Nome] + QLatin1Char(' ') + ours[Cognome]).trimmed();
        if (full.isEmpty())
            full = ours[Societa];
        if (Line* fn = find("FN"))
            setValue(fn->p, VCardWriter::escaped(full));
        else
            add("FN:" + VCardWriter::escaped(full));
    }
    if (changed({Societa})) {
        if (Line* org = find("ORG")) {
            QStringList c = componentsOf(org->p, 1);
            c[0] = ours[Societa];
            // Only the first ORG component is ours. "ORG:Acme;Sales" with the company cleared
            // becomes ";Sales", and the line goes only when every component is empty.
            if (c.join(QString()).isEmpty())
                org->removed = true;
            else
                setValue(org->p, joined(c));
        } else if (!ours[Societa].isEmpty()) {
            add("ORG:" + VCardWriter::escaped(ours[Societa]));
        }
    }
    if (changed({Indirizzo, CodPostale, Citta, Nazione})) {
        const bool none = ours[Indirizzo].isEmpty() && ours[CodPostale].isEmpty() && ours[Citta].isEmpty()
                          && ours[Nazione].isEmpty();
        if (Line* adr = find("ADR")) {
            QStringList c = componentsOf(adr->p, 7);
            if (c[2].isEmpty())
                c[0].clear(); // the post office box stood for the street
            c[2] = ours[Indirizzo];
            c[3] = ours[Citta];
            c[5] = ours[CodPostale];
            c[6] = ours[Nazione];
            const bool labelled = std::any_of(adr->p.parameters.cbegin(), adr->p.parameters.cend(),
                                              [](const auto& p) { return p.name.trimmed().toUpper() == "LABEL"; });
            // The line is dropped only when our fields are empty and nothing else in it remains,
            // such as the PO box or region.
            if (none && c.join(QString()).isEmpty()) {
                adr->removed = true;
            } else {
                setValue(adr->p, joined(c));
                // A label written for the old address is written again for the new one.
                if (labelled)
                    adr->p.parameters.append({"LABEL", addressLabel(c), true});
            }
        } else if (!none) {
            add("ADR:" + joined({{}, {}, ours[Indirizzo], ours[Citta], {}, ours[CodPostale], ours[Nazione]}));
        }
    }
    // A field kept from one line among several (phones, e-mail addresses): the line the archive
    // took it from changes, the others stay.
    auto single = [&](int field, const char* name, const std::function<bool(const VCardProperty&)>& kind,
                      const QByteArray& newLine) {
        if (!changed({field}))
            return;
        Line* line = nullptr;
        // With no earlier value there is no line to follow, so a new value is appended and
        // existing lines stay.
        if (before && !(*before)[field].isEmpty()) {
            // Among lines of this kind, the one whose own value gives the field the archive held
            // before; find takes the lowest pref among them.
            line = find(
                name, [&](const VCardProperty& p) { return kind(p) && fieldOf(p, field, sizes) == (*before)[field]; });
        }
        if (ours[field].isEmpty()) {
            if (line)
                line->removed = true;
        } else if (line) {
            // A line flagged uri, or whose value starts with tel: or mailto:, keeps that form,
            // with the scheme fitting the field.
            const bool uri = line->p.uri || line->p.value.startsWith("tel:") || line->p.value.startsWith("mailto:");
            const QByteArray scheme = !uri ? QByteArray() : QByteArray(field == EMail ? "mailto:" : "tel:");
            setValue(line->p, scheme + VCardWriter::escaped(ours[field]));
        } else {
            add(newLine + VCardWriter::escaped(ours[field]));
        }
    };
    auto isFax = [](const VCardProperty& p) { return p.types.contains("FAX"); };
    single(
        Telefono, "TEL", [&](const VCardProperty& p) { return !isFax(p); }, "TEL;TYPE=voice:");
    single(Fax, "TEL", isFax, "TEL;TYPE=fax:");
    single(
        EMail, "EMAIL", [](const VCardProperty&) { return true; }, "EMAIL:");
    if (changed({Commenti})) {
        // Every NOTE before END goes, and at most one new NOTE is added.
        for (qsizetype i = 0; i < end; ++i) {
            if (lines[i].parsed && lines[i].p.name == "NOTE")
                lines[i].removed = true;
        }
        if (!ours[Commenti].isEmpty())
            add("NOTE:" + VCardWriter::escaped(ours[Commenti]));
    }

    // Added lines go just before END, in the order they were added.
    lines.insert(end, added.size(), Line());
    std::copy(added.begin(), added.end(), lines.begin() + end);
    QByteArray out;
    out.reserve(server.size() + 256);
    for (const Line& l : lines) {
        if (l.removed)
            continue;
        // Parsed lines, edited or not, are written again from their parsed form; unparsed ones
        // come back as read.
        const QByteArray text = l.parsed ? l.p.line() : l.raw;
        // vCard 2.1 folds only at blanks of the value: its lines are written whole.
        out += version21 ? text + "\r\n" : VCardWriter::folded(text);
    }
    return out;
}

} // namespace CardMerge
