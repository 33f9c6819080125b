#pragma once

#include "core/FileIdentity.h"
#include "core/ProgramState.h"
#include "explore/ExploreModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelorin {

// The formats a data source is read from.
enum class SourceFormat {
    PelorinText,  // the program's own plain and headed layouts
    NetCdf,       // NetCDF classic, 64-bit offset or NetCDF-4 (HDF5)
    Csv,          // comma, semicolon or tab separated text with a header row
};
std::string_view SourceFormatName(SourceFormat format);

// A slice of a dimension the data set does not show: NAME=K picks index K.
struct DimensionIndex {
    std::string name;
    std::int64_t index = 0;
};

// What a reader may be told beyond the file: the NetCDF variable and the
// slices of its extra dimensions, the CSV delimiter (0: sniffed).
struct SourceOptions {
    std::string variable;
    std::vector<DimensionIndex> indexes;
    char delimiter = 0;
};

// One data source: where it came from, which reader read it, the identity of
// the file as the reader's own descriptor saw it (so a later change of the
// file is told from the state that was read), and what the reader gave.
// A source made in memory has no path and an identity of zeros.
struct DataSource {
    std::string path;
    SourceFormat format = SourceFormat::PelorinText;
    FileIdentity identity;
    std::shared_ptr<const ExploreDataSet> data;
};

// The data sources a view or a run reads, in order. The Explore view, the
// data queries and the figures take their data sets from here; a run over
// many data sets loops over it.
class SourceList {
public:
    void add(DataSource source);
    const std::vector<DataSource>& sources() const { return sources_; }
    std::size_t size() const { return sources_.size(); }
    bool empty() const { return sources_.empty(); }

    // The first one or two sources as the Explore view and the queries take
    // them. Throws PelorinError when the list is empty.
    ExploreData exploreData() const;

private:
    std::vector<DataSource> sources_;
};

// The format of the file at `path`: by its content first (NetCDF's magic
// "CDF" followed by 1, 2 or 5, or the HDF5 signature of NetCDF-4), then by its
// name (.csv and .tsv; .txt whose first line holds a tab and starts with a
// year column's name), else the program's own layouts. Throws PelorinError
// for what cannot be read or is not a regular file.
SourceFormat DetectSourceFormat(const std::string& path);

// Reads a NetCDF or CSV file as a source (its format as DetectSourceFormat
// gives it). Throws PelorinError naming the file and what is wrong.
DataSource ReadSource(const std::string& path, SourceFormat format, const SourceOptions& options);

// Reads the files in order, each by its format: the program's own layouts
// through the scan and the cell reader with the placement rules of the
// Explore view (when every file has the program's layout they are placed
// together, as the main window shows them; beside a file of another format
// each is placed alone), the other formats by their readers. `settings`
// gives the scan's options and AlignTop. A file of the program's layout that
// cannot be read as one names the formats that were tried.
SourceList OpenSources(const std::vector<std::string>& paths, const SourceOptions& options,
                       const ProgramState& settings);

// As OpenSources, but each NetCDF file keeps only the cells `cellsOf` asks
// of it: `cellsOf` is given the coordinates of data set 1 (and 2), as the
// sources place them, and answers the cells of each; the NetCDF variables are
// then read only there (ReadNetCdfSource with cells), the other formats whole.
using CellsOfSets = std::function<std::pair<CellRegion, CellRegion>(const ExploreData& coordinates)>;
SourceList OpenSourceCells(const std::vector<std::string>& paths, const SourceOptions& options,
                           const ProgramState& settings, const CellsOfSets& cellsOf);

// A source made from data already in memory (a test's toy, a computed set).
DataSource MemorySource(ExploreDataSet data);

}  // namespace pelorin
