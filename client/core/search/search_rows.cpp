#include "core/search/search_rows.h"

#include "core/listing/folder_listing.h"
#include "core/listing/size_text.h"
#include "core/util/tables.h"

#include <QCollator>

#include <algorithm>

namespace {

// The display form of a name or path wherever it lies (special names always replaced).
QString DisplayForm(const TFolderListing &names, const QString &text) {
    return names.DisplayName(text, true);
}

QString FolderText(const TZpSearchResult &result, const TFolderListing &names) {
    QString folder = result.path;
    if (IsAtRoot(folder)) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = folder.left(slash) + QLatin1Char('/') + DisplayForm(names, folder.mid(slash + 1));
    }
    return DisplayForm(names, folder);
}

int CompareTexts(const QString &a, const QString &b) {
    thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

template <typename T> int CompareValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool IsAtRoot(const QString &path) {
    return path.count(u'/') == 1;
}

QString SearchPatternText(const QString &searchText) {
    QString pattern = searchText;
    pattern.remove(u'*');
    pattern.remove(u'?');
    return pattern;
}

bool IsListedSearchResult(const TZpSearchResult &result, const QString &searchText) {
    if (result.path != TFolderListing::kInboxName)
        return true;
    const QString pattern = SearchPatternText(searchText);
    return !pattern.isEmpty() && GetText(QStringLiteral("inbox.name")).contains(pattern, Qt::CaseSensitive);
}

TSearchRow SearchRowFor(const TZpSearchResult &result, const TFolderListing &names,
                        TDateTime timeDifference) {
    TSearchRow row;
    row.result = result;
    row.caption = result.filename;
    row.folder = FolderText(result, names);
    if (result.isDirectory) {
        const qsizetype slash = row.folder.lastIndexOf(u'/');
        row.caption = row.folder.mid(slash + 1);
        row.folder = slash > 0 ? row.folder.left(slash) : QStringLiteral("/");
    }
    row.date = FormatServerTime(timeDifference, result.date);
    row.size = result.isDirectory ? QString() : FormatSize(result.size);
    return row;
}

TSearchRows ListSearchResults(const QList<TZpSearchResult> &results, const QString &searchText,
                              const TFolderListing &names, TDateTime timeDifference) {
    TSearchRows listed;
    for (const TZpSearchResult &result : results) {
        if (!IsListedSearchResult(result, searchText))
            continue;
        ++(result.isDirectory ? listed.folders : listed.files);
        listed.rows << SearchRowFor(result, names, timeDifference);
    }
    return listed;
}

void TSearchSort::HeaderClicked(int clickedColumn) {
    if (clickedColumn == column)
        ascending = !ascending;
    else
        column = clickedColumn;
}

int CompareSearchRows(const TSearchRow &a, const TSearchRow &b, int column, bool ascending) {
    int order = 0;
    switch (column) {
    case kSearchColumnName:
        order = CompareTexts(a.caption, b.caption);
        break;
    case kSearchColumnFolder:
        order = CompareTexts(a.folder, b.folder);
        break;
    case kSearchColumnDate:
        order = CompareValues(b.result.date, a.result.date);
        break;
    case kSearchColumnSize:
        order = CompareValues(a.result.size, b.result.size);
        break;
    default:
        break;
    }
    return ascending ? order : -order;
}

void SortSearchRows(QList<TSearchRow> &rows, const TSearchSort &sort) {
    std::stable_sort(rows.begin(), rows.end(), [&sort](const TSearchRow &a, const TSearchRow &b) {
        return CompareSearchRows(a, b, sort.column, sort.ascending) < 0;
    });
}
