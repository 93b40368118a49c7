/*
 * Splits a record source into a table name and the SQL after it. It accepts either "SELECT * FROM
 * name rest" or a bare name. The name may be in brackets, in double quotes with "" as an escaped
 * quote, or a plain identifier of letters, digits and underscores. unquote() then strips those
 * marks.
 */
#include "platform/SqlText.h"

#include <QRegularExpression>

namespace SqlText {

bool parseSource(const QString& source, QString& table, QString& tail)
{
    // DotMatchesEverything lets the tail span several lines. For example, "select * from [My
    // Table] WHERE x=1;;" gives table "[My Table]" and tail "WHERE x=1".
    static const QRegularExpression select(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+(\[[^\]]+\]|"(?:[^"]|"")+"|[\p{L}_][\p{L}\p{N}_]*)(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bare(
        QStringLiteral(R"(^\s*(\[[^\]]+\]|"(?:[^"]|"")+"|[\p{L}_][\p{L}\p{N}_]*)\s*$)"));
    QRegularExpressionMatch m = select.match(source);
    if (m.hasMatch()) {
        table = m.captured(1);
        tail = m.captured(2).trimmed();
        while (tail.endsWith(';'))
            tail.chop(1);
        return true;
    }
    m = bare.match(source);
    if (m.hasMatch()) {
        table = m.captured(1);
        tail.clear();
        return true;
    }
    return false;
}

QString unquote(const QString& name)
{
    if (name.startsWith('[') && name.endsWith(']'))
        return name.mid(1, name.size() - 2);
    // Doubled quotes inside collapse to one, so "a""b" becomes a"b.
    if (name.startsWith('"') && name.endsWith('"'))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

} // namespace SqlText
