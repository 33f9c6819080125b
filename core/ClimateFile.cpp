/*
 * Reads climate periods from a text file and finds the one a given year falls in. One streaming
 * reader does the parsing and hands each record to a callback as soon as its name is known. The
 * list builder collects those records and throws them away unless the reader reports a complete
 * pass. The lookup then works on that list alone, without touching the file.
 */
#include "core/ClimateFile.h"

#include "core/PelorinError.h"
#include "core/TextReader.h"

#include <filesystem>
#include <system_error>

namespace pelorin {

std::optional<std::string> PeriodName(std::string_view rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    // Leading blanks must be gone by now: with them, " 3 Late" would lose only its first blank and
    // give "3Late".
    if (const std::size_t blank = rest.find(' '); blank != std::string_view::npos) rest.remove_prefix(blank + 1);
    std::string name;
    name.reserve(rest.size());
    for (char c : rest)
        if (c != ' ') name.push_back(c);
    return name;
}

ClimateReading ReadClimateFile(const std::string& path, const std::function<void()>& header,
                               const std::function<void(const ClimateRecord&)>& record) {
    ClimateReading result;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return result;
    // A climate file that cannot be opened is taken as one that is not there.
    std::optional<TextReader> opened;
    // Opening has its own try because every PelorinError is swallowed here, whatever its kind,
    // while the one below lets all but BadData through.
    try {
        opened.emplace(path);
    } catch (const PelorinError&) {
        return result;
    }
    result.opened = true;
    TextReader& reader = *opened;
    try {
        reader.skipLine();
        if (header) header();
        ClimateRecord r;
        bool named = true;
        while (!reader.atEof()) {
            r.year = reader.readReal();
            for (int i = 0; i < 6; ++i) reader.readReal();  // P, PE, JanT, JulT, PlantC, ManureC: unused
            std::optional<std::string> name = PeriodName(reader.readLine());
            if (!name) {
                named = false;
                break;
            }
            r.name = std::move(*name);
            if (record) record(r);
        }
        // Stays false when bad data jumps past this line; a file with no records after its header
        // counts as complete.
        result.complete = named;
    } catch (const PelorinError& e) {
        // Climate periods are an extra: bad data ends them quietly. A file
        // that fails while it is read says so.
        if (e.kind() != PelorinError::Kind::BadData) throw;
    }
    result.heldNul = reader.heldNul();
    return result;
}

std::vector<ClimateRecord> ReadClimateRecords(const std::string& path, std::string* failure) {
    std::vector<ClimateRecord> records;
    try {
        const ClimateReading reading =
            ReadClimateFile(path, {}, [&records](const ClimateRecord& r) { records.push_back(r); });
        if (!reading.complete) records.clear();
    } catch (const PelorinError& e) {
        // Records handed over before the throw are already in the list, so they are dropped here.
        records.clear();
        if (failure) *failure = e.what();
    }
    return records;
}

std::optional<std::string> ClimatePeriodAt(const std::vector<ClimateRecord>& records, double year) {
    const ClimateRecord* best = nullptr;
    // The records may stand in any order. With years 11000, 9000 and 5000, year 6000 picks 11000,
    // then 9000, and skips 5000.
    for (const ClimateRecord& r : records)
        if (r.year >= year && (!best || r.year <= best->year)) best = &r;
    if (!best) return std::nullopt;
    return best->name;
}

}  // namespace pelorin
