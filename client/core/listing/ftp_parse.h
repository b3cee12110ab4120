#pragma once

#include "core/util/date_time.h"

#include <QString>

// One line of a server's LIST output, read as EPLF, UNIX, MS-DOS or VMS style.
struct TFtpParse {
    QString name;
    bool folder = false; // can be entered
    bool file = false;   // can be downloaded
    qint64 size = 0;     // bytes; 0 when the line gives none
    TDateTime modified = 0;
    QString id; // EPLF identifier
};

// True when the line is an entry. Dates without a year take the current year of the
// installed clock, or the year before when their month lies after the current month.
bool ParseListingLine(const QString &line, TFtpParse &result);
