#pragma once

#include <QDateTime>
#include <QString>

// Date-time values as the client passes them around: days since 30 December 1899,
// midnight, the fraction being the time of day. 0 means "no time".
using TDateTime = double;

inline constexpr TDateTime kOneMinute = 1.0 / (24 * 60);
inline constexpr TDateTime kOneSecond = 1.0 / (24 * 60 * 60);

TDateTime ToDateTime(const QDateTime &moment);
TDateTime EncodeDateTime(const QDate &date, const QTime &time);
// The date and time of a value, to the millisecond.
QDateTime FromDateTime(TDateTime value);

// Local clock minus server clock from a "SITE SYSTIM" reply ("200 y m d h n": years since
// 1900, month from 0, day, hour, minute) taken at `now`; 0 when the reply does not hold
// five such numbers making a real date.
TDateTime TimeDifferenceFromSystim(const QString &reply, const QDateTime &now);

// Server time plus difference in the locale's short date and short time formats; the time
// is left out at midnight exactly; empty when the server time is 0.
QString FormatServerTime(TDateTime difference, TDateTime serverTime);

// "Mon Jan  5 09:15:00 2004" (server time); 0 when it cannot be read.
TDateTime ParseSearchDate(const QString &text);
