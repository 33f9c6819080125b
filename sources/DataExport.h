#pragma once

#include "core/Provenance.h"
#include "explore/ExploreModel.h"
#include "explore/ExploreQueries.h"
#include "sources/NetCdfSource.h"

#include <string>
#include <vector>

namespace pelorin {

// The rows and columns of `set` inside `window` (years older..younger, depths
// top..bottom, as the queries count them). Throws PelorinError (Refused)
// when the window holds no cell of the data set.
ExploreDataSet WindowOfDataSet(const ExploreDataSet& set, const ViewWindow& window);

// Writes data sets as the name of `path` says: ".nc" NetCDF-4 (one or two
// data sets, see WriteNetCdf), ".csv" the CSV layout the program reads back
// (one data set). `globals` are the NetCDF file's global attributes
// (GlobalAttributes). Written through the one output writer; the command
// and the Explore window's export give the same bytes for the same data.
// Throws PelorinError (Refused for a name or count it cannot write).
void ExportDataSets(const std::string& path, const std::vector<const ExploreDataSet*>& sets,
                    const std::vector<TextAttribute>& globals, bool flushToDisk = false);

// Writes `windows[i]` of each of `sets` (as WindowOfDataSet cuts them) as
// ExportDataSets does, carrying how it was made: the data sets' names as the
// title, `software` as the source, the record's line as the history and the
// whole record (kNetCdfProvenanceKey). The command's --export and the
// Explore window's "Export data..." both write through here.
void ExportDataWindows(const std::string& path, const std::vector<const ExploreDataSet*>& sets,
                       const std::vector<ViewWindow>& windows, const std::string& software,
                       const ProvenanceRecord& record);

}  // namespace pelorin
