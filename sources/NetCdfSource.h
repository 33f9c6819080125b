#pragma once

#include "sources/DataSource.h"

#include <optional>
#include <string>
#include <vector>

namespace pelorin {

// Reads a 2-D variable of a NetCDF file (classic, 64-bit offset or NetCDF-4)
// following the CF conventions: `options.variable`, or the only variable on a
// time and a depth dimension.
// * Time: the coordinate with axis "T", standard_name "time", units
//   "<unit> since <date>" (calendars standard/gregorian, proleptic_gregorian,
//   noleap/365_day, all_leap/366_day, 360_day, julian) or a palaeo unit
//   (years BP, year BP, yr BP, a BP, ka BP, kyr BP, ka); in years before 1950
//   CE, fractions kept.
// * Depth: the coordinate with axis "Z", standard_name "depth" or a
//   `positive` attribute ("up" turns heights into depths); m, cm or mm, in mm;
//   each cell's span from the `bounds` variable, else halfway to its
//   neighbours.
// * Either dimension order and either direction: rows come out oldest first,
//   columns top down. Other dimensions of length 1 are left out; a longer one
//   needs an index in `options.indexes`.
// * _FillValue, missing_value, valid_min/valid_max/valid_range and NaN become
//   missing; scale_factor and add_offset are applied; `units` and
//   `long_name` become the data set's units and name.
// The variable is read whole, never a chunk at a time through the library: a
// chunked NetCDF-4 variable without filters chunk by chunk from the file's
// bytes (`reading` Direct), else through the library in one call or in
// slabs of a few hundred chunks. Both give the same doubles; LibraryOnly is
// there to compare them. Every refusal names the file and what is wrong
// with it.
// With `cells` (rows and columns of the data set, oldest row and top column
// first), only those cells are read: each run of consecutive rows in one
// narrowed read of the run of columns (a series one read along time, a point
// one value), the coordinates in full; the source's data set is partial
// (ExploreDataSet::KeptCells) and gives the same doubles in those cells as
// the whole read. An empty region reads the coordinates alone.
enum class NetCdfChunkReading { Direct, LibraryOnly };
DataSource ReadNetCdfSource(const std::string& path, const SourceOptions& options,
                            NetCdfChunkReading reading = NetCdfChunkReading::Direct, const CellRegion* cells = nullptr);

// The text of the global attribute `name` of the NetCDF file at `path`;
// nothing when the file is no NetCDF file or holds no such text. Throws
// PelorinError (Io) when the file cannot be read or is not a regular file.
std::optional<std::string> NetCdfGlobalText(const std::string& path, const std::string& name);

// A text attribute of a written file.
struct TextAttribute {
    std::string name;
    std::string value;
};

// The global attributes of every file the program writes, set in this one
// place: Conventions (CF-1.8), title, source and history, then `extra`
// (an attribute of `extra` with the name of one before it replaces it).
std::vector<TextAttribute> GlobalAttributes(const std::string& title, const std::string& source,
                                            const std::string& history, const std::vector<TextAttribute>& extra = {});

// Writes one or two data sets as NetCDF-4 following CF-1.8 through the one
// output writer: each as float64 on its own (time, depth) dimensions, oldest
// row first, time in years BP (axis T), depth in metres at the cells' centres
// (positive down, axis Z, standard_name depth) with their spans in a bounds
// variable, _FillValue -999.0 for missing values, the data set's units and
// name; `globals` as the file's global attributes. Throws PelorinError.
void WriteNetCdf(const std::string& path, const std::vector<const ExploreDataSet*>& sets,
                 const std::vector<TextAttribute>& globals, bool flushToDisk = false);

}  // namespace pelorin
