/*
 * Converts between dates and text for the calendar code, within the years 100 to 9999. serial
 * builds a date from month and day counts that may lie outside their ranges by carrying them over,
 * and weekday renumbers Qt's weekday so that Sunday is 1. shortDate and format render dates in the
 * system locale. fromText parses a numeric short form, ordered as in the locale's short pattern,
 * or else the locale's long form. Impossible or out-of-range dates come back as a null QDate.
 */
#include "calendar/CalendarDates.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace CalendarDates {

namespace {

constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;

// Two-digit years: 00-29 are this century's, 30-99 the last one's.
int widenYear(int year, int digits)
{
    if (digits > 2)
        return year;
    // Example: "05" gives 2005, "45" gives 1945, while "0045" keeps 45 and is then rejected as
    // below 100.
    return year < 30 ? 2000 + year : 1900 + year;
}

} // namespace

QDate serial(int year, int month, int day)
{
    // Months first (floor division, so month 0 is December of the year before), then days.
    const int monthIndex = month - 1;
    // Floor division of the zero-based month: month 0 gives index -1 and carry -((11+1)/12) = -1,
    // so m = -1 + 12 + 1 = 12, December of the year before; month 14 gives carry 1 and m = 2.
    const int yearCarry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    const int y = year + yearCarry;
    const int m = monthIndex - yearCarry * 12 + 1;
    // The year is checked before a QDate is built, since QDate cannot be trusted to hold such
    // years here.
    if (y < kFirstYear || y > kLastYear)
        return {};
    // Days are added from the first of the month, so day 0 is the last day of the month before and
    // day 32 runs into the next month.
    const QDate date = QDate(y, m, 1).addDays(day - 1);
    // The day offset can carry the date across a year boundary, so the range is checked again.
    if (date.year() < kFirstYear || date.year() > kLastYear)
        return {};
    return date;
}

int weekday(const QDate& date)
{
    // Monday (1) becomes 2 and Sunday (7) becomes 7 % 7 + 1 = 1.
    return date.dayOfWeek() % 7 + 1; // Qt counts Monday as 1 and Sunday as 7
}

QString shortDate(const QDate& date)
{
    const QLocale locale = QLocale::system();
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // A locale pattern with a two-digit year is widened, so years print with four digits.
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, pattern);
}

QString format(const QDate& date, const QString& pattern)
{
    return QLocale::system().toString(date, pattern);
}

QDate fromText(const QString& text)
{
    const QLocale locale = QLocale::system();
    const QString trimmed = text.trimmed();

    // Three runs of 1 to 4 digits; the backreference makes both separators the same, so
    // "12/05-2020" falls through to the long form.
    static const QRegularExpression shortForm(QStringLiteral("^(\\d{1,4})([/.-])(\\d{1,4})\\2(\\d{1,4})$"));
    const QRegularExpressionMatch match = shortForm.match(trimmed);
    if (match.hasMatch()) {
        // The order of day, month and year follows the locale's short form.
        const QString pattern = locale.dateFormat(QLocale::ShortFormat);
        std::array<std::pair<qsizetype, QChar>, 3> order{{{pattern.indexOf(QLatin1Char('d')), QLatin1Char('d')},
                                                          {pattern.indexOf(QLatin1Char('M')), QLatin1Char('M')},
                                                          {pattern.indexOf(QLatin1Char('y')), QLatin1Char('y')}}};
        // Sorting by position in the locale's pattern gives the order of the captured parts, e.g.
        // "dd/MM/yyyy" yields day, month, year.
        std::sort(order.begin(), order.end());
        const QString parts[3] = {match.captured(1), match.captured(3), match.captured(4)};
        int day = 0, month = 0, year = 0;
        for (int i = 0; i < 3; ++i) {
            const int value = parts[i].toInt();
            switch (order[i].second.toLatin1()) {
            case 'd':
                // Day and month allow at most two digits; only the year may have up to four.
                if (parts[i].size() > 2)
                    return {};
                day = value;
                break;
            case 'M':
                if (parts[i].size() > 2)
                    return {};
                month = value;
                break;
            default: year = widenYear(value, int(parts[i].size())); break;
            }
        }
        // QDate::isValid rejects impossible days such as 30 February or month 13.
        if (year < kFirstYear || year > kLastYear || !QDate::isValid(year, month, day))
            return {};
        return QDate(year, month, day);
    }

    // The long form must fall inside the same year range as the short one.
    const QDate longForm = locale.toDate(trimmed, QLocale::LongFormat);
    if (longForm.isValid() && longForm.year() >= kFirstYear && longForm.year() <= kLastYear)
        return longForm;
    return {};
}

} // namespace CalendarDates
