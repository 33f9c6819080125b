#pragma once

#include "core/Provenance.h"
#include "picture/FigureFile.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace pelorin {

struct RenderOptions;
struct ScanOptions;

// The record of a run of pelorin-render: its command (options.commandLine),
// every input as it is now, the time (a remake's recorded time, else
// SOURCE_DATE_EPOCH or now).
ProvenanceRecord RunProvenance(const RenderOptions& options, const std::vector<std::string>& inputs);

// What a figure or plot of the run says about itself.
FileMetadata RunMetadata(const ProvenanceRecord& record);

// Writes the record beside each of `outputs` as NAME.provenance.json and
// returns their paths.
std::vector<std::string> WriteProvenanceFiles(const ProvenanceRecord& record, const std::vector<std::string>& outputs);

// The record `file` carries (a PNG's chunk, a PDF's XMP, an SVG's metadata,
// or a NAME.provenance.json). Throws PelorinError (kind Refused) when it
// holds none, naming the file; Io when it cannot be read.
ProvenanceRecord ReadProvenance(const std::string& file);

// --provenance FILE: prints the record. Returns the exit status.
int ShowProvenance(const std::string& file, std::ostream& out, std::ostream& err);

// --remake FILE: checks the inputs, then runs the recorded command with
// the recorded time, writing into options.outDir (or FILE's folder).
int Remake(const RenderOptions& options, std::ostream& out, std::ostream& err, const ScanOptions& scan);

}  // namespace pelorin
