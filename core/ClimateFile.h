#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// The period name from the text after a record's seven numbers: leading
// blanks removed, the first word dropped when more follows, then every blank
// removed ("3 Late Atlantic" gives "LateAtlantic", "Boreal" stays "Boreal").
// Nothing when the record has no text after its numbers.
std::optional<std::string> PeriodName(std::string_view rest);

// One record of a climate-period file: the year BP it applies from and the
// period's name. The six numbers between them are not used.
struct ClimateRecord {
    double year = 0.0;
    std::string name;
};

// How reading a climate-period file ended.
struct ClimateReading {
    bool opened = false;    // false: no file there, or one that cannot be opened
    bool complete = false;  // every record read up to the end of the file
    bool heldNul = false;   // the file held NUL bytes
};

// Reads the climate-period file at `path` in file order: after its header
// line `header` is called once, then `record` for each record. A record
// without a name or bad data ends the reading quietly (the records before it
// were handed out); a file that fails while it is read throws PelorinError.
ClimateReading ReadClimateFile(const std::string& path, const std::function<void()>& header,
                               const std::function<void(const ClimateRecord&)>& record);

// The records of a climate-period file, all of them or none: a file that is
// missing, cannot be read or is damaged anywhere gives none, so no period is
// ever named from half a file. Never throws PelorinError; a file that fails
// while it is read (the system's error, not bad data) leaves its message in
// `failure`, when given, so the caller can say why the periods are missing.
std::vector<ClimateRecord> ReadClimateRecords(const std::string& path, std::string* failure = nullptr);

// The period a year BP falls in: that of the record with the youngest year
// not younger than `year` (a period lasts from its record's year until the
// next record's), the later one in the file where two share that year.
// Nothing for a year older than every record.
std::optional<std::string> ClimatePeriodAt(const std::vector<ClimateRecord>& records, double year);

}  // namespace pelorin
