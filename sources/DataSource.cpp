/*
 * Decides what format a file has and opens one or two files as a SourceList. DetectSourceFormat
 * looks at the content first and the name second; ReadSources then sends each file to its reader,
 * except that files in the program's own text layouts are scanned together. OpenSources reads
 * everything. OpenSourceCells reads the NetCDF files twice: once for their coordinates, from which
 * the caller's cellsOf chooses regions, and once for the cells in those regions.
 */
#include "sources/DataSource.h"

#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "sources/CsvSource.h"
#include "sources/NetCdfSource.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pelorin {

namespace {

// Only `text` is folded, so `end` has to be in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    text.remove_prefix(text.size() - end.size());
    return std::equal(text.begin(), text.end(), end.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

// The first bytes of the file the reader has open.
std::string Magic(const TextReader& reader) {
    std::array<char, 8> bytes{};
    ssize_t n;
    // pread leaves the file position alone, so the reader can still read the first line
    // afterwards. A call interrupted by a signal is repeated.
    do n = ::pread(reader.descriptor(), bytes.data(), bytes.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) throw PelorinError(std::string("The file cannot be read (") + std::strerror(errno) + ")",
                                  reader.path(), 0, PelorinError::Kind::Io);
    // A file shorter than 8 bytes gives a shorter string, so callers check its size before looking
    // at single bytes.
    return std::string(bytes.data(), static_cast<std::size_t>(n));
}

constexpr const char* kTried =
    "tried NetCDF (by its content), CSV/TSV (files named .csv or .tsv, or .txt with tabs and a year column) "
    "and Pelorin's own text layouts";

}  // namespace

std::string_view SourceFormatName(SourceFormat format) {
    switch (format) {
    case SourceFormat::NetCdf: return "NetCDF";
    case SourceFormat::Csv: return "CSV";
    case SourceFormat::PelorinText: break;
    }
    return "Pelorin text";
}

void SourceList::add(DataSource source) { sources_.push_back(std::move(source)); }

// Takes at most the first two sources. The first must hold data; a second without data leaves set2
// unset.
ExploreData SourceList::exploreData() const {
    if (sources_.empty() || !sources_.front().data) throw PelorinError("No data set is open", {}, 0, PelorinError::Kind::Refused);
    ExploreData data;
    data.set1 = *sources_[0].data;
    if (sources_.size() > 1 && sources_[1].data) data.set2 = *sources_[1].data;
    return data;
}

SourceFormat DetectSourceFormat(const std::string& path) {
    TextReader reader(path);
    const std::string magic = Magic(reader);
    // The classic NetCDF signature: "CDF" and a version byte. As content is tested before the
    // name, such a file is recognised even when it is called .csv.
    if (magic.size() >= 4 && magic.compare(0, 3, "CDF") == 0 && (magic[3] == 1 || magic[3] == 2 || magic[3] == 5))
        return SourceFormat::NetCdf;
    // The HDF5 signature, since NetCDF-4 files are HDF5 files. Other HDF5 files match too and are
    // left for the NetCDF reader to judge.
    if (magic.size() == 8 && magic == std::string("\x89HDF\r\n\x1a\n", 8)) return SourceFormat::NetCdf;
    if (EndsWithNoCase(path, ".csv") || EndsWithNoCase(path, ".tsv")) return SourceFormat::Csv;
    if (EndsWithNoCase(path, ".txt")) {
        // A .txt name alone says nothing, because the program's own layouts may use it too. Only a
        // tab with a year name before it makes the file CSV; otherwise it is treated as the
        // program's own text.
        const std::string first = reader.readRestOfLine();
        const std::size_t tab = first.find('\t');
        if (tab != std::string::npos && IsYearHeader(first.substr(0, tab))) return SourceFormat::Csv;
    }
    return SourceFormat::PelorinText;
}

DataSource ReadSource(const std::string& path, SourceFormat format, const SourceOptions& options) {
    switch (format) {
    case SourceFormat::NetCdf: return ReadNetCdfSource(path, options);
    case SourceFormat::Csv: return ReadCsvSource(path, options.delimiter);
    // The own layouts are not read through here: ReadPelorinFiles handles them, because two such
    // files are scanned in one go.
    case SourceFormat::PelorinText: break;
    }
    throw PelorinError("Not a NetCDF or CSV file", path, 0, PelorinError::Kind::Refused);
}

// For data with no file behind them: path and identity keep their default values.
DataSource MemorySource(ExploreDataSet data) {
    DataSource s;
    s.format = SourceFormat::PelorinText;
    s.data = std::make_shared<const ExploreDataSet>(std::move(data));
    return s;
}

namespace {

// The program's own files, scanned and placed together as the main window
// shows them; each source keeps the identity its file had when it was opened.
std::vector<DataSource> ReadPelorinFiles(const std::vector<std::string>& paths, const ProgramState& settings) {
    // A separate state keeps the scan from changing the caller's; only the scan options and
    // AlignTop are carried over from the settings.
    auto state = std::make_unique<ProgramState>();
    state->scanOptions = settings.scanOptions;
    state->AlignTop = settings.AlignTop;
    state->DataFileName1 = paths.at(0);
    state->DataFileName2 = paths.size() > 1 ? paths[1] : std::string();
    state->NGraphs = static_cast<int>(paths.size());
    std::vector<FileIdentity> ids(paths.size());
    // Taken before the scan starts, in the order of the paths, so that ids[i] belongs to paths[i].
    for (std::size_t i = 0; i < paths.size(); ++i) TextReader(paths[i]).identity(ids[i]);
    // The values are kept while the files are scanned: one pass over each.
    ExploreKeep keep(*state);
    try {
        ScanDataFiles(*state, paths.size() > 1, true);
    } catch (const PelorinError& e) {
        // A first line the own layouts cannot read: the file may be of a
        // format that was not recognised.
        if (e.kind() != PelorinError::Kind::BadData || e.line() > 1) throw;
        throw PelorinError("Not a data file Pelorin reads (" + std::string(kTried) + "): " + e.message(), e.file(),
                           e.line(), PelorinError::Kind::BadData, e.excerpt());
    }
    // The keeper was attached to the state before the scan and is emptied only after it, when both
    // sets are complete.
    ExploreData data = keep.take(*state);
    std::vector<DataSource> out;
    out.push_back({paths[0], SourceFormat::PelorinText, ids[0], std::make_shared<const ExploreDataSet>(std::move(data.set1))});
    if (data.set2)
        out.push_back({paths[1], SourceFormat::PelorinText, ids[1], std::make_shared<const ExploreDataSet>(std::move(*data.set2))});
    return out;
}

}  // namespace

namespace {

// The sources of `paths`; each NetCDF file read only in `cells` when given
// (one region per file), else whole.
SourceList ReadSources(const std::vector<std::string>& paths, const SourceOptions& options,
                       const ProgramState& settings, const std::vector<CellRegion>* cells) {
    if (paths.empty() || paths.size() > 2) throw PelorinError("One or two data files are read at a time", {}, 0, PelorinError::Kind::Refused);
    std::vector<SourceFormat> formats;
    // All formats are settled before any data are read, because the choice below depends on the
    // whole list.
    for (const std::string& p : paths) formats.push_back(DetectSourceFormat(p));
    SourceList list;
    // Own text files go through one scan together, so that two of them are placed in relation to
    // each other. Regions in `cells` have no effect on them.
    if (std::all_of(formats.begin(), formats.end(), [](SourceFormat f) { return f == SourceFormat::PelorinText; })) {
        for (DataSource& s : ReadPelorinFiles(paths, settings)) list.add(std::move(s));
        return list;
    }
    // At least one file is NetCDF or CSV here, so each is read by itself and added in the order of
    // the paths. An own text file is scanned alone, which yields exactly one source, hence
    // front(). CSV files are read whole even when regions are given.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (formats[i] == SourceFormat::PelorinText)
            list.add(std::move(ReadPelorinFiles({paths[i]}, settings).front()));
        else if (formats[i] == SourceFormat::NetCdf && cells)
            list.add(ReadNetCdfSource(paths[i], options, NetCdfChunkReading::Direct, &(*cells)[i]));
        else
            list.add(ReadSource(paths[i], formats[i], options));
    }
    return list;
}

// A data set of the same coordinates that keeps no cell.
ExploreDataSet CoordinatesOf(const ExploreDataSet& set) {
    ExploreDataSet coordinates(set.fileName(), set.units(), set.years(), set.columns(), ExploreDataSet::KeptCells{});
    coordinates.setHeldAs(set);
    return coordinates;
}

}  // namespace

SourceList OpenSources(const std::vector<std::string>& paths, const SourceOptions& options,
                       const ProgramState& settings) {
    return ReadSources(paths, options, settings, nullptr);
}

SourceList OpenSourceCells(const std::vector<std::string>& paths, const SourceOptions& options,
                           const ProgramState& settings, const CellsOfSets& cellsOf) {
    // The NetCDF files' coordinates first (no cell read), then their cells.
    const std::vector<CellRegion> none(paths.size());
    // One default region per path: it makes the NetCDF reader return coordinates without cells,
    // while text and CSV files are already read in full by this call.
    SourceList first = ReadSources(paths, options, settings, &none);
    // Without a NetCDF file the first read holds all the values, so it is the result and cellsOf
    // is not called.
    if (std::none_of(first.sources().begin(), first.sources().end(),
                     [](const DataSource& s) { return s.format == SourceFormat::NetCdf; }))
        return first;
    ExploreData coordinates;
    coordinates.set1 = CoordinatesOf(*first.sources()[0].data);
    if (first.size() > 1) coordinates.set2 = CoordinatesOf(*first.sources()[1].data);
    // cellsOf sees years and columns but no values. It gives two regions in every case; with a
    // single file the second is not used.
    const auto [cells1, cells2] = cellsOf(coordinates);
    const std::vector<CellRegion> cells{cells1, cells2};
    SourceList list;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const DataSource& s = first.sources()[i];
        // This source was read whole in the first pass, so it is taken over as it is and its
        // region is ignored.
        if (s.format != SourceFormat::NetCdf) {
            list.add(s);
            continue;
        }
        DataSource read = ReadNetCdfSource(s.path, options, NetCdfChunkReading::Direct, &cells[i]);
        // The cells were chosen on the coordinates of the first read: a file
        // replaced or rewritten in between may place them elsewhere.
        if (!(read.identity == s.identity))
            throw PelorinError("The file changed while it was read", s.path, 0, PelorinError::Kind::Refused);
        list.add(std::move(read));
    }
    return list;
}

}  // namespace pelorin
