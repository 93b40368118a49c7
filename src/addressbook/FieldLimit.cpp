#include "addressbook/FieldLimit.h"

#include "addressbook/Characters.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

FieldLimit::FieldLimit(int maximum, QObject* parent)
    : QValidator(parent)
    , m_maximum(maximum)
{
}

FieldLimit* FieldLimit::attach(QLineEdit* box, int maximum)
{
    auto* limit = new FieldLimit(maximum, box);
    // The box's own limit counts UTF-16 units and would cut what it is given.
    box->setMaxLength(std::numeric_limits<int>::max());
    limit->m_accepted = box->text();
    box->setValidator(limit);
    connect(box, &QLineEdit::textChanged, limit, [limit](const QString& text) { limit->m_accepted = text; });
    return limit;
}

FieldLimit* FieldLimit::of(const QLineEdit* box)
{
    return qobject_cast<FieldLimit*>(const_cast<QValidator*>(box->validator()));
}

void FieldLimit::show(QLineEdit* box, const QString& value)
{
    if (FieldLimit* limit = of(box))
        limit->m_shownLength = value.size() > limit->m_maximum ? Characters::count(value) : 0;
    box->setText(value);
}

qsizetype FieldLimit::bound() const
{
    return std::max<qsizetype>(m_maximum, m_shownLength);
}

QValidator::State FieldLimit::validate(QString& input, int& pos) const
{
    if (m_maximum <= 0 || input.size() <= bound())
        return Acceptable;
    const qsizetype most = bound();
    if (Characters::count(input) <= most)
        return Acceptable;

    // The change kept the start and the end of the text before it and put new text between
    // them: of that, what fits is taken.
    const QString& before = m_accepted;
    const qsizetype common = std::min(before.size(), input.size());
    qsizetype head = 0;
    while (head < common && before.at(head) == input.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && before.at(before.size() - 1 - tail) == input.at(input.size() - 1 - tail))
        ++tail;
    // Never between the two halves of a character outside the BMP.
    if (head > 0 && input.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && input.at(input.size() - tail).isLowSurrogate())
        --tail;
    const QString start = input.left(head);
    const QString end = input.right(tail);
    const QString added = input.mid(head, input.size() - head - tail);
    qsizetype room = std::max<qsizetype>(most - Characters::count(start) - Characters::count(end), 0);
    QString result;
    qsizetype kept = 0;
    for (;;) {
        kept = Characters::prefixLength(added, room);
        result = start + added.left(kept) + end;
        if (room == 0 || Characters::count(result) <= most)
            break;
        --room;
    }
    if (result == before || Characters::count(result) > most)
        return Invalid;
    input = result;
    pos = int(head + kept);
    return Acceptable;
}
