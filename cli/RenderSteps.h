#pragma once

#include "cli/RenderCommand.h"

#include <iosfwd>
#include <string>
#include <vector>

// The steps of a run that the classic pictures and the data views share
// (cli/RenderCommand.cpp).
namespace pelorin {

inline constexpr const char* kProgram = "pelorin-render";

// Every file the run reads.
std::vector<std::string> InputFiles(const RenderOptions& o, const ProgramState& state);
// Throws PelorinError (Refused) when an output would replace an input.
void RefuseOutputsOverInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);
// A folder standing where an output belongs: found before anything is
// written, so no earlier output of the run is replaced in vain.
void RefuseFoldersAtOutputs(const std::vector<std::string>& outputs);
// Makes the --out folder; throws PelorinError (Io) naming the reason.
void PrepareOutDir(const std::string& outDir);
// --prefix, else the default prefix of data file 1.
std::string Prefix(const RenderOptions& o, const ProgramState& state);
// The data files given, one or two.
std::vector<std::string> DataFiles(const RenderOptions& o);
// Selects and scans the data files as the window's open dialog would, then
// applies the overrides.
void SelectQueryFiles(const RenderOptions& o, ProgramState& state, MainView& view);
// Flushes the standard output at the end of a run: kExitOk, or kExitFileError
// with the reason on `err` when it cannot be written.
int FlushOutput(std::ostream& out, std::ostream& err);

}  // namespace pelorin
