#pragma once

#include <QDate>
#include <QString>

// Date services of the calendar and the date window: building dates with run-on, and
// reading and writing dates under the user's regional settings (QLocale::system()).
namespace CalendarDates {

// The date of (year, month, day) with run-on: month 13 is January of the next year,
// month 0 December of the year before, day 0 the last day of the month before, a day
// past the month's end runs into the next month. Null outside the years 100 to 9999.
QDate serial(int year, int month, int day);

// Weekday counting Sunday as 1, whatever the locale's first day of the week.
int weekday(const QDate& date);

// The user's short date form, with the year always in four digits so that the text
// reads back as the same date.
QString shortDate(const QDate& date);

// Formats with an explicit pattern ("dddd dd MMMM yyyy"), names in the user's language.
QString format(const QDate& date, const QString& pattern);

// The text as a date under the user's regional settings: the short form in the
// locale's order of day, month and year, with "/", "-" or "." between them and a
// year of two or four digits, or the locale's long form. Null when it is no date.
QDate fromText(const QString& text);

} // namespace CalendarDates
