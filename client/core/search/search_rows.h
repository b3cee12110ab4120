#pragma once

#include "core/search/search_result.h"

#include <QList>
#include <QString>

class FolderListing;

// The columns of the search page's list.
enum TSearchColumn {
    kSearchColumnName = 0,
    kSearchColumnFolder = 1,
    kSearchColumnDate = 2,
    kSearchColumnSize = 3
};

// One row of the search page: its texts and the match it stands for. The icon is the one
// the file list gives `result.filename` and `result.isDirectory`.
struct SearchRow {
    QString caption;
    QString folder; // in display form
    QString date;   // local time; empty without a date
    QString size;   // the file list's size text; empty for folders
    TZpSearchResult result;
};

// The rows of a search in file order, with the counts the status line reports.
struct SearchRows {
    QList<SearchRow> rows;
    int files = 0;
    int folders = 0;
};

// The path holds exactly one "/" (the match lies directly in the home folder, or is it).
bool IsAtRoot(const QString &path);
// The search text without its wildcards "*" and "?".
QString SearchPatternText(const QString &searchText);
// A match whose path is exactly "Inbox" is listed only when the Inbox's display name
// contains the pattern text (an empty one is not contained); every other match is listed.
bool IsListedSearchResult(const TZpSearchResult &result, const QString &searchText);

// The row of one match. `names` gives the display forms (special names shown by their
// texts); `timeDifference` is the session's local minus server time.
SearchRow SearchRowFor(const TZpSearchResult &result, const FolderListing &names, TDateTime timeDifference);
// The rows of the listed matches and their counts.
SearchRows ListSearchResults(const QList<TZpSearchResult> &results, const QString &searchText,
                             const FolderListing &names, TDateTime timeDifference);

// The list's order: the column of the last sort and the direction flag.
struct SearchSort {
    int column = kSearchColumnName;
    bool ascending = true;
    // A header click: the same column again turns the direction, another column becomes
    // the sort column with the direction as it is.
    void HeaderClicked(int clickedColumn);
};

// Negative when `a` comes first: names and folders without letter case in the locale's
// order, dates newest first, sizes smallest first; the whole turned round when not
// ascending.
int CompareSearchRows(const SearchRow &a, const SearchRow &b, int column, bool ascending);
// Sorts stably by the sort's column and direction.
void SortSearchRows(QList<SearchRow> &rows, const SearchSort &sort);
