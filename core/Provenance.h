#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// One input of an output: its name as the command was given it, its size
// and the SHA-256 of its bytes.
struct ProvenanceInput {
    std::string name;
    std::int64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
    bool operator==(const ProvenanceInput&) const = default;
};

// How an output was made: the program and its version, the run as the
// arguments of an equivalent pelorin-render command (after the program
// name), every input file, and the time of making in seconds since
// 1970-01-01 UTC. An output that carries this record can be made again by
// `pelorin-render --remake`.
struct ProvenanceRecord {
    std::string program;
    std::string version;
    std::vector<std::string> arguments;
    std::vector<ProvenanceInput> inputs;
    std::int64_t time = 0;
    bool operator==(const ProvenanceRecord&) const = default;
};

// The keyword of the PNG text chunk and the name of the attribute that hold
// the record's JSON text.
inline constexpr const char* kProvenanceKey = "pelorin:provenance";
// The global attribute of a written NetCDF file that holds it (a NetCDF
// name keeps to letters, digits and underscores where other tools read it).
inline constexpr const char* kNetCdfProvenanceKey = "pelorin_provenance";

// The time of making: SOURCE_DATE_EPOCH when it is set to a whole number of
// seconds (so builds and figures made twice come out the same), else now.
std::int64_t ProvenanceTime();

// The name, size and SHA-256 of `path`, read through one descriptor. Throws
// PelorinError (kind Io) when the file cannot be read, or is not a regular
// file.
ProvenanceInput DescribeInput(const std::string& path);

// The record of a run: each of `inputFiles` described (a name given twice
// is described once), the time from ProvenanceTime unless `time` is given.
ProvenanceRecord MakeProvenance(std::string program, std::string version, std::vector<std::string> arguments,
                                const std::vector<std::string>& inputFiles, std::optional<std::int64_t> time = {});

// The record as JSON text, one key a line and the same bytes for the same
// record. Bytes of a name that are not UTF-8 are written as \udc80..\udcff,
// which ParseProvenanceJson turns back into the same bytes.
std::string ProvenanceJson(const ProvenanceRecord& record);

// The record from its JSON text; nothing when the text is not such a record.
std::optional<ProvenanceRecord> ParseProvenanceJson(std::string_view json);

// The time as ISO 8601 in UTC: "2026-12-17T22:30:00Z".
std::string ProvenanceTimeText(std::int64_t time);

// The command as one line of shell words, each quoted where it needs to be:
// "pelorin-render --plot map 'site 1.asg'".
std::string ProvenanceCommandLine(const ProvenanceRecord& record);

// The line the NetCDF convention adds to a file's global `history`:
// "2026-12-17T22:30:00Z: pelorin-render --plot map site1.asg".
std::string ProvenanceHistoryLine(const ProvenanceRecord& record);

}  // namespace pelorin
