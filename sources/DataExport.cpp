/*
 * Cuts windows out of data sets and writes them to a file whose name decides the format.
 * ExportDataWindows is the full path: it cuts each set with WindowOfDataSet, builds the title and
 * provenance attributes, and passes everything to ExportDataSets, which picks the NetCDF or the
 * CSV writer. An unsuitable name, or a set count that CSV cannot hold, is refused before an output
 * file is opened here.
 */
#include "sources/DataExport.h"

#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "sources/CsvSource.h"

#include <algorithm>

namespace pelorin {

namespace {

// Folds only the letters of s, so `end` must be given in lower case: "OUT.NC" ends with ".nc".
bool EndsWith(const std::string& s, std::string_view end) {
    if (s.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), s.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); });
}

}  // namespace

ExploreDataSet WindowOfDataSet(const ExploreDataSet& set, const ViewWindow& window) {
    // Both ranges are a first index and a count; a count of zero in either leaves no cell to copy.
    const IndexRange rows = RowsIn(set, window.older, window.younger);
    const IndexRange cols = ColsIn(set, window.top, window.bottom);
    if (rows.count <= 0 || cols.count <= 0)
        throw PelorinError("The windows hold no cell of " + set.fileName(), {}, 0, PelorinError::Kind::Refused);
    std::vector<double> years(set.years().begin() + rows.first, set.years().begin() + rows.first + rows.count);
    std::vector<DepthSpan> columns(set.columns().begin() + cols.first,
                                   set.columns().begin() + cols.first + cols.count);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(rows.count * cols.count));
    for (std::int64_t r = rows.first; r < rows.first + rows.count; ++r) {
        const auto row = set.row(r);
        // Rows are appended one after another, the order in which ExploreDataSet takes its values:
        // 2 rows of 3 columns give 6 values, the older row first when the set is oldest first.
        values.insert(values.end(), row.begin() + cols.first, row.begin() + cols.first + cols.count);
    }
    return ExploreDataSet(set.fileName(), set.units(), std::move(years), std::move(columns), std::move(values));
}

void ExportDataSets(const std::string& path, const std::vector<const ExploreDataSet*>& sets,
                    const std::vector<TextAttribute>& globals, bool flushToDisk) {
    if (EndsWith(path, ".nc")) {
        WriteNetCdf(path, sets, globals, flushToDisk);
        return;
    }
    if (EndsWith(path, ".csv")) {
        if (sets.size() != 1)
            throw PelorinError("A CSV file holds one data set; write two as NetCDF (.nc)", path, 0,
                               PelorinError::Kind::Refused);
        OutputFile out(path, "The CSV file could not be written");
        // The attributes in `globals` are not used for CSV, whose layout has no place for them.
        out.write(CsvText(*sets[0]));
        out.commit(flushToDisk);
        return;
    }
    throw PelorinError("Data are written as NetCDF (.nc) or CSV (.csv)", path, 0, PelorinError::Kind::Refused);
}

void ExportDataWindows(const std::string& path, const std::vector<const ExploreDataSet*>& sets,
                       const std::vector<ViewWindow>& windows, const std::string& software,
                       const ProvenanceRecord& record) {
    std::vector<ExploreDataSet> cut;
    std::string title;
    // Stops at the shorter list, so a set without a window is not written.
    for (std::size_t i = 0; i < sets.size() && i < windows.size(); ++i) {
        cut.push_back(WindowOfDataSet(*sets[i], windows[i]));
        title += (title.empty() ? "" : " and ") + sets[i]->fileName();
    }
    // Pointers are taken only after `cut` is complete, since a growing vector may move its
    // elements and leave earlier pointers dangling.
    std::vector<const ExploreDataSet*> written;
    for (const ExploreDataSet& set : cut) written.push_back(&set);
    ExportDataSets(path, written,
                   GlobalAttributes(title, software, ProvenanceHistoryLine(record),
                                    {{kNetCdfProvenanceKey, ProvenanceJson(record)}}));
}

}  // namespace pelorin
