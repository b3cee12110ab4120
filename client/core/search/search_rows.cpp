#include "core/search/search_rows.h"

#include "core/listing/folder_listing.h"
#include "core/listing/size_text.h"
#include "core/util/tables.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The display form of a name or path wherever it lies (special names always replaced).
QString DisplayForm(const FolderListing &names, const QString &text) {
    return names.DisplayName(text, true);
}

QString FolderText(const TZpSearchResult &result, const FolderListing &names) {
    QString folder = result.path;
    if (IsAtRoot(folder)) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = folder.left(slash) + QLatin1Char('/') + DisplayForm(names, folder.mid(slash + 1));
    }
    return DisplayForm(names, folder);
}

int CompareTexts(const QString &a, const QString &b) {
    // Built once per thread: making a collator for each comparison would be slow, and one
    // QCollator is not meant to be used by several threads at once.
    thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

// Compares instead of subtracting, so large 64-bit sizes cannot overflow and fractions of a date
// are not lost.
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
    if (result.path != FolderListing::kInboxName)
        return true;
    const QString pattern = SearchPatternText(searchText);
    return !pattern.isEmpty() && GetText(QStringLiteral("inbox.name")).contains(pattern, Qt::CaseSensitive);
}

SearchRow SearchRowFor(const TZpSearchResult &result, const FolderListing &names, TDateTime timeDifference) {
    SearchRow row;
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

SearchRows ListSearchResults(const QList<TZpSearchResult> &results, const QString &searchText,
                             const FolderListing &names, TDateTime timeDifference) {
    SearchRows listed;
    for (const TZpSearchResult &result : results) {
        if (!IsListedSearchResult(result, searchText))
            continue;
        ++(result.isDirectory ? listed.folders : listed.files);
        listed.rows << SearchRowFor(result, names, timeDifference);
    }
    return listed;
}

void SearchSort::HeaderClicked(int clickedColumn) {
    if (clickedColumn == column)
        ascending = !ascending;
    else
        column = clickedColumn;
}

int CompareSearchRows(const SearchRow &a, const SearchRow &b, int column, bool ascending) {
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

void SortSearchRows(QList<SearchRow> &rows, const SearchSort &sort) {
    std::vector<int> order(static_cast<std::size_t>(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    if (sort.column == kSearchColumnName || sort.column == kSearchColumnFolder) {
        // Each text's sort key is made once: comparing keys costs far less than the
        // collator's comparison of two texts, and a search lists thousands of rows.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(order.size());
        for (const SearchRow &row : rows)
            // Lower case first: not every collator back end applies its case setting to keys.
            keys.push_back(
                collator.sortKey((sort.column == kSearchColumnName ? row.caption : row.folder).toLower()));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int compared = keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
            return sort.ascending ? compared < 0 : compared > 0;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return CompareSearchRows(rows[a], rows[b], sort.column, sort.ascending) < 0;
        });
    }
    QList<SearchRow> sorted;
    sorted.reserve(rows.size());
    for (int index : order)
        sorted.append(std::move(rows[index]));
    rows = std::move(sorted);
}
