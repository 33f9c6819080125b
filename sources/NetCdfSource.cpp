/*
 * Reads one NetCDF variable on time and depth into an ExploreDataSet, rows oldest first and
 * columns top down, and writes such data sets back. ReadNetCdfSource checks a classic header
 * before the library opens the file, picks the variable by the roles of its dimensions, and turns
 * the axes into years BP and millimetres. Only then does it read the values through ReadSlice,
 * because the directions found on the axes decide where rows and columns go. The variable's
 * attributes are gathered into ValueRules first, so they can be applied block by block during the
 * read. WriteNetCdf defines all dimensions, variables and attributes before it puts any values,
 * and commits its OutputFile last.
 */
#include "sources/NetCdfSource.h"

#include "core/Constants.h"
#include "core/LargeValues.h"
#include "core/NumberText.h"
#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "sources/NetCdfChunks.h"
#include "sources/NetCdfHeader.h"

#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace pelorin {

namespace {

// 64 million cells, the Explore view's bound for one data set.
constexpr std::int64_t kMaxCells = std::int64_t{1} << 26;

// Chunks asked for in one read of a chunked variable. The library's work per
// chunk of a read grows with the chunks the read spans: a variable of 100,000
// chunks (one time step each) read in one call took three times as long as
// in slabs of a few hundred chunks, and slabs of 100 to 1,000 chunks took
// about the same.
constexpr std::size_t kChunksPerRead = 256;

[[noreturn]] void Refuse(const std::string& path, const std::string& what) {
    throw PelorinError(what, path, 0, PelorinError::Kind::BadData);
}

void Check(int status, const std::string& path, const std::string& what) {
    if (status != NC_NOERR) Refuse(path, what + " (" + nc_strerror(status) + ")");
}

// Owns the library's id, so the file is closed on every way out of a scope, a throw from Refuse
// included. An id below 0 means that nothing was opened.
struct OpenNc {
    int id = -1;
    ~OpenNc() {
        if (id >= 0) nc_close(id);
    }
};

// Changes ASCII letters only and keeps the length, so a position found in the result also holds in
// the original text.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// NULs are dropped at the end only, where some writers store a string's terminator as part of the
// attribute. A text of blanks becomes empty.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0' || s.back() == '\t')) s.pop_back();
    std::size_t a = 0;
    while (a < s.size() && (s[a] == ' ' || s[a] == '\t')) ++a;
    return s.substr(a);
}

// Nothing is returned for an attribute that is absent, numeric, too long or a list of strings. One
// that is present but empty gives an empty text, a difference IsDepthCoordinate relies on for
// `positive`.
std::optional<std::string> TextAtt(int nc, int var, const char* name) {
    nc_type type;
    std::size_t len;
    if (nc_inq_att(nc, var, name, &type, &len) != NC_NOERR) return std::nullopt;
    if (type == NC_CHAR && len <= TextReader::kMaxLineLength) {
        std::string s(len, '\0');
        if (len > 0 && nc_get_att_text(nc, var, name, s.data()) != NC_NOERR) return std::nullopt;
        return Trimmed(std::move(s));
    }
    if (type == NC_STRING && len == 1) {
        char* p = nullptr;
        if (nc_get_att_string(nc, var, name, &p) != NC_NOERR) return std::nullopt;
        std::string s = p ? p : "";
        // The library allocated the string, so it is handed back once copied.
        nc_free_string(1, &p);
        return Trimmed(std::move(s));
    }
    return std::nullopt;
}

// An empty result stands for absent and unusable alike, so callers test only for that. A list of
// more than 64 numbers is dropped whole, not cut.
std::vector<double> NumberAtt(int nc, int var, const char* name) {
    nc_type type;
    std::size_t len;
    if (nc_inq_att(nc, var, name, &type, &len) != NC_NOERR) return {};
    if (type == NC_CHAR || type == NC_STRING || len == 0 || len > 64) return {};
    std::vector<double> v(len);
    if (nc_get_att_double(nc, var, name, v.data()) != NC_NOERR) return {};
    return v;
}

// The array starts zeroed, so a failed call gives an empty name rather than an error.
std::string VarName(int nc, int var) {
    std::array<char, NC_MAX_NAME + 1> name{};
    nc_inq_varname(nc, var, name.data());
    return name.data();
}

std::string DimName(int nc, int dim) {
    std::array<char, NC_MAX_NAME + 1> name{};
    nc_inq_dimname(nc, dim, name.data());
    return name.data();
}

// An id the library does not know leaves `n` at 0 and gives the same empty list as a scalar
// variable.
std::vector<int> DimsOf(int nc, int var) {
    int n = 0;
    nc_inq_varndims(nc, var, &n);
    std::vector<int> dims(static_cast<std::size_t>(std::max(n, 0)));
    if (n > 0) nc_inq_vardimid(nc, var, dims.data());
    return dims;
}

// The coordinate variable of a dimension: a 1-D variable of its name on it.
std::optional<int> CoordinateOf(int nc, int dim) {
    int var;
    if (nc_inq_varid(nc, DimName(nc, dim).c_str(), &var) != NC_NOERR) return std::nullopt;
    const std::vector<int> dims = DimsOf(nc, var);
    if (dims.size() != 1 || dims[0] != dim) return std::nullopt;
    return var;
}

// Years per unit of a palaeo time unit; nothing when `units` is none.
std::optional<double> PalaeoYears(const std::string& units) {
    // The whole text must match, in any case of letters. "ka BP" gives 1000, so a value of 12.5
    // becomes 12500 years.
    const std::string u = Lower(units);
    for (const char* y : {"years bp", "year bp", "yr bp", "yrs bp", "a bp", "years before present"})
        if (u == y) return 1.0;
    for (const char* k : {"ka bp", "kyr bp", "ka", "kyr", "kyrs bp"})
        if (u == k) return 1000.0;
    return std::nullopt;
}

// One sign is enough: axis T, the standard name, units with " since ", or a palaeo unit. The last
// lets a coordinate in "ka BP" count as time without any other attribute.
bool IsTimeCoordinate(int nc, int var) {
    if (Lower(TextAtt(nc, var, "axis").value_or("")) == "t") return true;
    if (Lower(TextAtt(nc, var, "standard_name").value_or("")) == "time") return true;
    const std::string units = TextAtt(nc, var, "units").value_or("");
    return Lower(units).find(" since ") != std::string::npos || PalaeoYears(units);
}

bool IsDepthCoordinate(int nc, int var) {
    if (Lower(TextAtt(nc, var, "axis").value_or("")) == "z") return true;
    if (Lower(TextAtt(nc, var, "standard_name").value_or("")) == "depth") return true;
    // Having the attribute is enough, whatever it says; its direction is read later, when the
    // depths are converted.
    return TextAtt(nc, var, "positive").has_value();
}

// ---- calendars --------------------------------------------------------

enum class Calendar { Standard, Proleptic, NoLeap, AllLeap, Day360, Julian };

// Rounds towards minus infinity, where C++ division rounds towards zero: FloorDiv(-1, 4) is -1,
// not 0. Leap days before the day formulas' epoch are counted rightly only this way. `b` must not
// be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Day numbers, continuous within each calendar.
std::int64_t GregorianDay(std::int64_t y, int m, int d) {
    // Counts years from March, so that the leap day comes last: January and February become months
    // 10 and 11 of the year before. For 2000-01-01, a = 1, yy = 6799 and mm = 10, and the sum
    // below is 2451545, the Julian day number.
    const std::int64_t a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + FloorDiv(yy, 4) - FloorDiv(yy, 100) + FloorDiv(yy, 400) - 32045;
}
std::int64_t JulianDay(std::int64_t y, int m, int d) {
    // As in GregorianDay but without the century terms. The constant makes the two calendars meet:
    // the Julian 1582-10-04 is 2299160, the day before kGregorianStart.
    const std::int64_t a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + FloorDiv(yy, 4) - 32083;
}
constexpr std::int64_t kGregorianStart = 2299161;  // 1582-10-15, the first Gregorian day

// Days gone by before each month, indexed by month - 1.
constexpr std::array<int, 12> kCum365{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::array<int, 12> kCum366{0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// `m` must be 1 to 12, since it indexes the tables. The calendars with years of fixed length count
// from the start of year 0 and the others are Julian day numbers, so days of different calendars
// must not be mixed.
double DayOf(Calendar cal, std::int64_t y, int m, int d) {
    switch (cal) {
    case Calendar::NoLeap: return static_cast<double>(y * 365 + kCum365[m - 1] + d - 1);
    case Calendar::AllLeap: return static_cast<double>(y * 366 + kCum366[m - 1] + d - 1);
    case Calendar::Day360: return static_cast<double>(y * 360 + (m - 1) * 30 + d - 1);
    case Calendar::Proleptic: return static_cast<double>(GregorianDay(y, m, d));
    case Calendar::Julian: return static_cast<double>(JulianDay(y, m, d));
    case Calendar::Standard: {
        // The date is tried as Gregorian first and counted again as Julian when that falls before
        // the changeover. 1582-10-04 gives 2299150 as Gregorian, so it becomes 2299160.
        const std::int64_t g = GregorianDay(y, m, d);
        return static_cast<double>(g >= kGregorianStart ? g : JulianDay(y, m, d));
    }
    }
    return 0;
}

// The year CE of a day number, with the fraction of the year gone by.
double YearOf(Calendar cal, double day) {
    switch (cal) {
    // Day 0 is the start of year 0 and all years are equally long, so a division gives year and
    // fraction at once: day 730 is 2.0.
    case Calendar::NoLeap: return day / 365;
    case Calendar::AllLeap: return day / 366;
    case Calendar::Day360: return day / 360;
    default: break;
    }
    // Only an estimate from the mean Julian year; the loops move it until `day` lies between the
    // starts of `y` and `y + 1`. Day 2451545 gives 1999 here and is raised to 2000.
    std::int64_t y = static_cast<std::int64_t>(std::floor((day - 1721058.0) / 365.25));
    while (DayOf(cal, y + 1, 1, 1) <= day) ++y;
    while (DayOf(cal, y, 1, 1) > day) --y;
    const double start = DayOf(cal, y, 1, 1), next = DayOf(cal, y + 1, 1, 1);
    // Divides by the real length of that year: 182 days into 2000 is 2000 + 182 / 366, about
    // 2000.497.
    return static_cast<double>(y) + (day - start) / (next - start);
}

std::optional<Calendar> CalendarNamed(const std::string& name) {
    const std::string n = Lower(name);
    // A coordinate without a calendar attribute arrives here as an empty name and counts as
    // standard.
    if (n.empty() || n == "standard" || n == "gregorian") return Calendar::Standard;
    if (n == "proleptic_gregorian") return Calendar::Proleptic;
    if (n == "noleap" || n == "365_day") return Calendar::NoLeap;
    if (n == "all_leap" || n == "366_day") return Calendar::AllLeap;
    if (n == "360_day") return Calendar::Day360;
    if (n == "julian") return Calendar::Julian;
    return std::nullopt;
}

// "1850-01-01", "1850-1-1 00:00:00", "2000-01-01T12:00:00Z", "-5000-01-01".
struct RefDate {
    // What a date leaves out keeps these defaults: "1850" alone is midnight on 1 January.
    std::int64_t year = 0;
    int month = 1, day = 1;
    double dayFraction = 0;
};

// Moves the cursor `i` through the text; month, day and clock may be missing, but a part that is
// there must parse. "1850-1-1 06:00:00" gives 1850, 1, 1 and a dayFraction of 0.25.
std::optional<RefDate> ParseRefDate(std::string text) {
    text = Trimmed(std::move(text));
    RefDate r;
    std::size_t i = 0;
    // Takes up to `maxDigits` digits at the cursor and moves past them; no digit gives nothing.
    // The limit, 9 at most here, also keeps std::stoll from overflowing.
    auto number = [&](std::size_t maxDigits) -> std::optional<std::int64_t> {
        const std::size_t start = i;
        while (i < text.size() && i - start < maxDigits && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == start) return std::nullopt;
        return std::stoll(text.substr(start, i - start));
    };
    bool negative = false;
    // The sign is taken before the digits, so that a '-' after the year can only be a separator.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const auto y = number(9);
    if (!y) return std::nullopt;
    r.year = negative ? -*y : *y;
    if (i < text.size() && text[i] == '-') {
        ++i;
        const auto m = number(2);
        if (!m || *m < 1 || *m > 12) return std::nullopt;
        r.month = static_cast<int>(*m);
        if (i < text.size() && text[i] == '-') {
            ++i;
            const auto d = number(2);
            if (!d || *d < 1 || *d > 31) return std::nullopt;
            r.day = static_cast<int>(*d);
        }
    }
    if (i < text.size() && (text[i] == ' ' || text[i] == 'T')) {
        ++i;
        std::string clock = text.substr(i);
        while (!clock.empty() && (clock.back() == 'Z' || clock.back() == ' ')) clock.pop_back();
        const std::size_t zone = clock.find_first_of(" +");
        if (zone != std::string::npos) clock.erase(zone);
        double parts[3] = {0, 0, 0};
        std::size_t k = 0, from = 0;
        // Takes up to three fields between colons; those left out stay 0. "06:30" gives (6 * 3600
        // + 30 * 60) / 86400, about 0.2708, and an empty clock stays midnight.
        while (from <= clock.size() && k < 3 && !clock.empty()) {
            const std::size_t colon = clock.find(':', from);
            const auto v = ParseRealToken(clock.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
            if (!v) return std::nullopt;
            parts[k++] = *v;
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
        r.dayFraction = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400;
    } else if (i != text.size()) {
        // Text after the date that neither a blank nor a T introduces, as in "1850-01-01x", spoils
        // the whole date.
        return std::nullopt;
    }
    return r;
}

// The time coordinate's values in years BP (present = 1950 CE).
void ToYearsBP(std::vector<double>& t, const std::string& units, const std::string& calendarName,
               const std::string& path, const std::string& name) {
    // These units already count back from the present, so scaling is enough and the calendar is
    // not looked at.
    if (const auto factor = PalaeoYears(units)) {
        for (double& v : t) v *= *factor;
        return;
    }
    const std::string u = Lower(units);
    const std::size_t since = u.find(" since ");
    if (since == std::string::npos)
        Refuse(path, "The time coordinate " + name + " has units \"" + units +
                         "\": neither \"<unit> since <date>\" nor years BP or ka BP");
    const std::string unit = Trimmed(u.substr(0, since));
    // Exactly one of the two is set by the chain below. Units of up to a day go through the
    // calendar's day numbers, while years and months are added to the reference year directly.
    double daysPer = 0, yearsPer = 0;
    if (unit == "seconds" || unit == "second" || unit == "sec" || unit == "secs" || unit == "s") daysPer = 1.0 / 86400;
    else if (unit == "minutes" || unit == "minute" || unit == "min" || unit == "mins") daysPer = 1.0 / 1440;
    else if (unit == "hours" || unit == "hour" || unit == "hr" || unit == "hrs" || unit == "h") daysPer = 1.0 / 24;
    else if (unit == "days" || unit == "day" || unit == "d") daysPer = 1;
    else if (unit == "years" || unit == "year" || unit == "yr" || unit == "yrs" || unit == "common_years") yearsPer = 1;
    else if (unit == "months" || unit == "month") yearsPer = 1.0 / 12;
    else Refuse(path, "The time coordinate " + name + " counts in \"" + unit + "\", which is not a unit of time");
    const auto calendar = CalendarNamed(calendarName);
    if (!calendar)
        Refuse(path, "The time coordinate " + name + " uses the calendar \"" + calendarName +
                         "\" (known: standard, gregorian, proleptic_gregorian, noleap, 365_day, all_leap, 366_day, "
                         "360_day, julian)");
    // The position found in the lowercased copy is used on the original, because ParseRefDate
    // expects the capital T and Z. The 7 is the length of " since ".
    const auto ref = ParseRefDate(units.substr(since + 7));
    // The bound on the year keeps the day numbers far inside 64 bits; up to nine digits would
    // parse.
    if (!ref || std::abs(ref->year) > 100'000'000)
        Refuse(path, "The time coordinate " + name + " has no date after \"since\": \"" + units + "\"");
    const double refDay = DayOf(*calendar, ref->year, ref->month, ref->day) + ref->dayFraction;
    // Needed only for units of years and months, where one year is 1 whatever its length in days.
    const double refYear = YearOf(*calendar, refDay);
    for (double& v : t) {
        const double day = refDay + v * daysPer;
        // Keeps YearOf's conversion to an integer in range and stops NaN and huge fill values. For
        // years and months the value itself is bounded, as `day` is then just the reference day.
        if (!std::isfinite(v) || std::abs(daysPer != 0 ? day : v) > 1e13)
            Refuse(path, "The time coordinate " + name + " holds a value that is not a time");
        // With "days since 1850-01-01" and noleap, 3650 gives day 675250 + 3650 = 678900, year
        // 1860, and so 90 years BP.
        const double yearCE = daysPer != 0 ? YearOf(*calendar, day) : refYear + v * yearsPer;
        v = 1950.0 - yearCE;
    }
}

// ---- depth ------------------------------------------------------------

double MillimetresPer(const std::string& units) {
    // Returns 0 for a unit it does not know, missing units included; the caller must refuse that
    // before multiplying by it.
    const std::string u = Lower(units);
    for (const char* m : {"m", "meter", "meters", "metre", "metres"})
        if (u == m) return 1000;
    for (const char* c : {"cm", "centimeter", "centimeters", "centimetre", "centimetres"})
        if (u == c) return 10;
    for (const char* m : {"mm", "millimeter", "millimeters", "millimetre", "millimetres"})
        if (u == m) return 1;
    return 0;
}

// A micrometre grid, so depths in m or cm come out as the same doubles as
// the same depths written in mm.
double Snap(double mm, double factor) { return factor == 1 ? mm : std::round(mm * 1e6) / 1e6; }

// One of the two axes as found in the file. The length stays 0 until a dimension is matched, so a
// later test for 0 covers an empty dimension too.
struct Axis {
    int dim = -1;
    int var = -1;
    std::size_t length = 0;
    std::string name;
};

// Accepts rising and falling values alike; the caller may then tell the direction from the first
// two. An empty or single-valued list passes if its value is finite.
void RequireMonotonic(const std::vector<double>& v, const std::string& path, const std::string& what) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!std::isfinite(v[i])) Refuse(path, "The " + what + " holds a value that is missing or not a number");
        // The first step sets the direction for the rest. In a falling list an equal pair gets
        // past this test, as 0 > 0 is false like the steps before it, so the test for equal values
        // below is still needed.
        if (i >= 2 && ((v[i] - v[i - 1] > 0) != (v[1] - v[0] > 0)))
            Refuse(path, "The " + what + " is not monotonic (at index " + std::to_string(i) + ")");
        if (i >= 1 && v[i] == v[i - 1])
            Refuse(path, "The " + what + " holds the same value twice (at index " + std::to_string(i) + ")");
    }
}

// `size` values of `var` from `from` into the doubles from `out`. A type
// other than double is read as the file holds it into the end of those
// doubles and widened in place: the library would convert it through a
// buffer of its own as large, fresh memory and page faults each read.
void GetDoubles(int nc, int var, int type, const std::size_t* from, const std::size_t* size, double* out,
                std::size_t cells, const std::string& path, const std::string& failure) {
    if (type == NC_DOUBLE) {
        Check(nc_get_vara_double(nc, var, from, size, out), path, failure);
        return;
    }
    std::size_t bytes = 0;
    // Values wider than a double would not fit in `out` unconverted, so such types are left to the
    // library's own conversion.
    if (nc_inq_type(nc, type, nullptr, &bytes) != NC_NOERR || bytes == 0 || bytes > sizeof(double)) {
        Check(nc_get_vara_double(nc, var, from, size, out), path, failure);
        return;
    }
    // Places the raw values at the end of the buffer, where WidenInPlace expects them: 1000 floats
    // fill bytes 4000 to 7999 of the 8000.
    Check(nc_get_vara(nc, var, from, size, reinterpret_cast<unsigned char*>(out) + cells * (sizeof(double) - bytes)),
          path, failure);
    if (!WidenInPlace(type, out, cells)) Refuse(path, failure + " (its type is not a number)");
}

// The slice of `s` into `s.out`, in the variable's order. A chunked NetCDF-4
// variable without filters is read chunk by chunk from the file's bytes
// (ReadChunksDirect) when `reading` is Direct; otherwise contiguous values come in one
// read and chunked ones in slabs of whole chunks along the outermost
// dimension the slice spans (whose slabs are runs of `out`), about
// kChunksPerRead chunks each: never a chunk at a time.
void ReadSlice(const NetCdfSlice& s, NetCdfChunkReading reading, int fd, std::int64_t fileSize) {
    const std::string failure = "The variable " + s.varName + " cannot be read";
    // True means the slice is filled and nothing is left to do, since the rules went along in `s`.
    // False means nothing was read, so the library path below starts afresh.
    if (reading == NetCdfChunkReading::Direct && ReadChunksDirect(s, fd, fileSize)) return;
    const std::vector<std::size_t>& start = s.start;
    const std::vector<std::size_t>& count = s.count;
    const std::size_t n = count.size();
    std::vector<std::size_t> chunk(std::max<std::size_t>(n, 1), 0);
    int storage = NC_CONTIGUOUS;
    // The first dimension with more than one index. Those before it have a count of 1, which is
    // why a slab along it is one unbroken run of `out`.
    const std::size_t outer = static_cast<std::size_t>(
        std::find_if(count.begin(), count.end(), [](std::size_t c) { return c > 1; }) - count.begin());
    // The default is the whole extent, which gives a single read unless the variable turns out to
    // be chunked.
    std::size_t slab = outer < n ? count[outer] : 0;
    if (outer < n && nc_inq_var_chunking(s.nc, s.var, &storage, chunk.data()) == NC_NOERR && storage == NC_CHUNKED) {
        std::size_t chunksPerSlab = 1;  // chunks of one chunk's extent along the outer dimension
        // Rounds up to whole chunks: a count of 1000 in chunks of 300 takes 4.
        for (std::size_t k = outer + 1; k < n; ++k)
            chunksPerSlab *= chunk[k] == 0 ? 1 : (count[k] + chunk[k] - 1) / chunk[k];
        const std::size_t along = std::max<std::size_t>(chunk[outer], 1);
        // With chunks one step long and 4 of them across, a slab is 256 / 4 = 64 steps. When more
        // than 256 lie across, the quotient is 0 and the maximum keeps the slab one chunk deep, so
        // the loop below always advances.
        slab = std::min(count[outer], along * std::max<std::size_t>(1, kChunksPerRead / chunksPerSlab));
    }
    std::size_t stride = 1;  // values of one step along the outer dimension
    for (std::size_t k = outer + 1; k < n; ++k) stride *= count[k];
    // `outer == n` means that no dimension spans more than one index: a single value is read.
    if (outer == n || slab >= count[outer]) {
        const std::size_t cells = outer == n ? 1 : count[outer] * stride;
        GetDoubles(s.nc, s.var, s.type, start.data(), count.data(), s.out, cells, s.path, failure);
        if (s.rules) s.rules->apply(s.out, cells);
        return;
    }
    std::vector<std::size_t> from = start, size = count;
    // Only the outer dimension moves, and a slab lands `done * stride` values into `out`, right
    // behind the one before. 1000 steps in slabs of 256 make three full reads and one of 232.
    for (std::size_t done = 0; done < count[outer]; done += slab) {
        from[outer] = start[outer] + done;
        size[outer] = std::min(slab, count[outer] - done);
        GetDoubles(s.nc, s.var, s.type, from.data(), size.data(), s.out + done * stride, size[outer] * stride, s.path,
                   failure);
        if (s.rules) s.rules->apply(s.out + done * stride, size[outer] * stride);
    }
}

// Reads the whole coordinate even when few cells are asked for: the direction, the order check and
// the spans need all of it.
std::vector<double> ReadCoordinate(int nc, const Axis& a, const std::string& path) {
    std::vector<double> v(a.length);
    Check(nc_get_var_double(nc, a.var, v.data()), path, "The coordinate " + a.name + " cannot be read");
    return v;
}

std::string VariableList(int nc, const std::vector<int>& vars) {
    std::string s;
    for (int v : vars) s += (s.empty() ? "" : ", ") + VarName(nc, v);
    return s;
}

// NC_CHAR has to be excluded by name because its number lies between NC_BYTE and NC_UINT64.
// User-defined types lie above the range.
bool IsNumeric(nc_type t) { return t != NC_CHAR && t != NC_STRING && t >= NC_BYTE && t <= NC_UINT64; }

}  // namespace

DataSource ReadNetCdfSource(const std::string& path, const SourceOptions& options, NetCdfChunkReading reading,
                            const CellRegion* cells) {
    TextReader file(path);  // refuses what is not a regular file
    DataSource source;
    source.path = path;
    source.format = SourceFormat::NetCdf;
    file.identity(source.identity);
    // The library opens the file this reader has open, not the path again.
    std::string openPath = "/proc/self/fd/" + std::to_string(file.descriptor());
    // Where /proc cannot be used, the path is opened again after all.
    if (::access(openPath.c_str(), R_OK) != 0) openPath = path;

    // The library allocates what a classic header declares: a damaged one
    // is refused before it is read.
    if (const auto fault = ClassicHeaderFault(file.descriptor(), source.identity.size))
        Refuse(path, "Not a readable NetCDF file (" + *fault + ")");
    // Declared after `file` and so destroyed before it: the library closes its file while the
    // reader's descriptor still exists.
    OpenNc nc;
    Check(nc_open(openPath.c_str(), NC_NOWRITE, &nc.id), path, "Not a readable NetCDF file");

    int nvars = 0;
    Check(nc_inq_nvars(nc.id, &nvars), path, "Not a readable NetCDF file");
    // The classic formats store every value uncompressed after the header; the
    // library reads what a cut file no longer holds as fill values.
    int format = 0;
    if (nc_inq_format(nc.id, &format) == NC_NOERR &&
        (format == NC_FORMAT_CLASSIC || format == NC_FORMAT_64BIT_OFFSET || format == NC_FORMAT_CDF5)) {
        // ClassicHeaderFault compares variables with the file one at a time; this is their sum. In
        // a file of 1000 bytes two variables of 600 each pass alone and fail together. A double
        // holds the product of lengths without wrapping, and leaving out header and padding keeps
        // the sum a lower bound.
        double bytes = 0;
        for (int v = 0; v < nvars; ++v) {
            nc_type t;
            std::size_t size = 0;
            if (nc_inq_vartype(nc.id, v, &t) != NC_NOERR || nc_inq_type(nc.id, t, nullptr, &size) != NC_NOERR) continue;
            double n = static_cast<double>(size);
            for (int dim : DimsOf(nc.id, v)) {
                std::size_t len = 0;
                nc_inq_dimlen(nc.id, dim, &len);
                n *= static_cast<double>(len);
            }
            bytes += n;
        }
        if (bytes > static_cast<double>(source.identity.size))
            Refuse(path, "Not a readable NetCDF file (it ends before the values its header declares: truncated)");
    }

    // Each dimension's part: time, depth or neither.
    auto roleOf = [&](int dim) {
        const auto c = CoordinateOf(nc.id, dim);
        if (!c) return 0;
        // Returns 1 for time, 2 for depth and 0 for neither. Time is asked first, so a coordinate
        // with signs of both counts as time.
        if (IsTimeCoordinate(nc.id, *c)) return 1;
        if (IsDepthCoordinate(nc.id, *c)) return 2;
        return 0;
    };
    // Exactly one of each is required, because the read keeps a single position for time and a
    // single one for depth.
    auto hasTimeAndDepth = [&](int var) {
        int t = 0, d = 0;
        for (int dim : DimsOf(nc.id, var)) {
            const int r = roleOf(dim);
            t += r == 1;
            d += r == 2;
        }
        return t == 1 && d == 1;
    };
    int var = -1;
    if (!options.variable.empty()) {
        if (nc_inq_varid(nc.id, options.variable.c_str(), &var) != NC_NOERR)
            Refuse(path, "The file has no variable " + options.variable);
        if (!hasTimeAndDepth(var))
            Refuse(path, "The variable " + options.variable + " is not on one time and one depth dimension");
    } else {
        std::vector<int> candidates;
        for (int v = 0; v < nvars; ++v) {
            const std::vector<int> dims = DimsOf(nc.id, v);
            // The size test spares 1-D variables, the coordinates among them, the look-up of
            // roles.
            if (dims.size() >= 2 && hasTimeAndDepth(v)) candidates.push_back(v);
        }
        if (candidates.empty())
            Refuse(path, "The file has no variable on a time and a depth dimension (CF: a time coordinate with "
                         "axis T, standard_name time or units \"... since ...\"; a depth coordinate with axis Z, "
                         "standard_name depth or positive)");
        if (candidates.size() > 1)
            Refuse(path, "The file has several variables on time and depth: " + VariableList(nc.id, candidates) +
                             "; choose one with --variable NAME");
        var = candidates.front();
    }
    const std::string varName = VarName(nc.id, var);
    nc_type type;
    Check(nc_inq_vartype(nc.id, var, &type), path, "The variable " + varName + " cannot be read");
    if (!IsNumeric(type)) Refuse(path, "The variable " + varName + " does not hold numbers");

    // The read: the whole time and depth dimensions, one index of the others.
    const std::vector<int> dims = DimsOf(nc.id, var);
    // With these defaults a dimension contributes its first index only; the loop widens time and
    // depth and moves `start` for a chosen index.
    std::vector<std::size_t> start(dims.size(), 0), count(dims.size(), 1);
    Axis time, depth;
    std::size_t timePos = 0, depthPos = 0;
    for (std::size_t k = 0; k < dims.size(); ++k) {
        std::size_t len = 0;
        Check(nc_inq_dimlen(nc.id, dims[k], &len), path, "A dimension cannot be read");
        const std::string name = DimName(nc.id, dims[k]);
        const int role = roleOf(dims[k]);
        if (role == 1 || role == 2) {
            Axis& a = role == 1 ? time : depth;
            // A role of 1 or 2 is given only where CoordinateOf found a variable, so the result
            // can be dereferenced.
            a = {dims[k], *CoordinateOf(nc.id, dims[k]), len, name};
            (role == 1 ? timePos : depthPos) = k;
            count[k] = len;
            continue;
        }
        const auto chosen = std::find_if(options.indexes.begin(), options.indexes.end(),
                                         [&](const DimensionIndex& i) { return i.name == name; });
        if (chosen != options.indexes.end()) {
            // The sign is tested before the cast, which would turn a negative index into a huge
            // one.
            if (chosen->index < 0 || static_cast<std::size_t>(chosen->index) >= len)
                Refuse(path, "--index " + name + "=" + std::to_string(chosen->index) + " is outside the dimension " +
                                 name + " of " + std::to_string(len) + " entries (0 to " +
                                 std::to_string(len == 0 ? 0 : len - 1) + ")");
            start[k] = static_cast<std::size_t>(chosen->index);
        } else if (len != 1) {
            Refuse(path, "The variable " + varName + " has the dimension " + name + " of " + std::to_string(len) +
                             " entries: choose one with --index " + name + "=K");
        }
    }
    // Must come before the axes are read: the code below uses the first depth and divides the work
    // by these lengths. A record dimension without records ends here.
    if (time.length == 0 || depth.length == 0) Refuse(path, "The variable " + varName + " holds no values");
    // Multiplied as doubles, so that two huge lengths cannot wrap round to a small product.
    if (static_cast<double>(time.length) * static_cast<double>(depth.length) > static_cast<double>(kMaxCells))
        Refuse(path, "The variable " + varName + " has too many cells to explore (more than 64 million)");

    // Time in years BP, oldest first.
    std::vector<double> years = ReadCoordinate(nc.id, time, path);
    // Missing units become an empty text, which ToYearsBP refuses; a missing calendar becomes the
    // standard one.
    ToYearsBP(years, TextAtt(nc.id, time.var, "units").value_or(""), TextAtt(nc.id, time.var, "calendar").value_or(""),
              path, time.name);
    RequireMonotonic(years, path, "time coordinate " + time.name);
    // A larger number of years BP is older, so oldest first means falling values. RequireMonotonic
    // has run, so the first pair speaks for all. The flag is kept because the values must be
    // turned over in the same way.
    const bool timeReversed = years.size() > 1 && years[1] > years[0];
    if (timeReversed) std::reverse(years.begin(), years.end());

    // Depth in mm, top first, with each cell's span.
    const std::string depthUnits = TextAtt(nc.id, depth.var, "units").value_or("");
    const double factor = MillimetresPer(depthUnits);
    if (factor == 0)
        Refuse(path, "The depth coordinate " + depth.name + " has units \"" + depthUnits + "\", not m, cm or mm");
    // Makes depth grow downwards: -0.5 m with positive "up" becomes 500 mm. Without the attribute
    // the values count as depths already.
    const double sign = Lower(TextAtt(nc.id, depth.var, "positive").value_or("down")) == "up" ? -1.0 : 1.0;
    std::vector<double> centres = ReadCoordinate(nc.id, depth, path);
    for (double& c : centres) c = Snap(c * factor * sign, factor);
    RequireMonotonic(centres, path, "depth coordinate " + depth.name);
    // `centres` stays in file order, since the spans below are built in that order too; only the
    // finished spans are turned over.
    const bool depthReversed = centres.size() > 1 && centres[1] < centres[0];
    std::vector<DepthSpan> columns(depth.length);
    if (const auto boundsName = TextAtt(nc.id, depth.var, "bounds")) {
        int bvar;
        if (nc_inq_varid(nc.id, boundsName->c_str(), &bvar) != NC_NOERR)
            Refuse(path, "The depth bounds variable " + *boundsName + " is not in the file");
        const std::vector<int> bdims = DimsOf(nc.id, bvar);
        std::size_t two = 0;
        // The shape has to be checked before the read, which fills exactly two values per depth
        // and finds them at 2 * i and 2 * i + 1.
        if (bdims.size() != 2 || bdims[0] != depth.dim || nc_inq_dimlen(nc.id, bdims[1], &two) != NC_NOERR || two != 2)
            Refuse(path, "The depth bounds variable " + *boundsName + " is not on (" + depth.name + ", 2)");
        std::vector<double> b(depth.length * 2);
        Check(nc_get_var_double(nc.id, bvar, b.data()), path, "The depth bounds cannot be read");
        for (std::size_t i = 0; i < depth.length; ++i) {
            const double a = Snap(b[2 * i] * factor * sign, factor), c = Snap(b[2 * i + 1] * factor * sign, factor);
            // A file may give the two bounds in either order, and the sign change swaps them, so
            // the smaller one is taken as the top.
            columns[i] = {std::min(a, c), std::max(a, c)};
        }
    } else {
        // With a single depth there is no neighbour to measure from; passing this test also makes
        // centres[1] and centres[n - 2] valid below.
        if (depth.length < 2)
            Refuse(path, "The depth coordinate " + depth.name + " has one value and no bounds: its span is unknown");
        const std::size_t n = depth.length;
        for (std::size_t i = 0; i < n; ++i) {
            // Edges lie midway between neighbours, and the outer cells reach as far out as in.
            // Centres at 10, 20 and 40 mm give the spans 5 to 15, 15 to 30 and 30 to 50.
            const double up = i > 0 ? (centres[i - 1] + centres[i]) / 2 : centres[0] - (centres[1] - centres[0]) / 2;
            const double down =
                i + 1 < n ? (centres[i] + centres[i + 1]) / 2 : centres[n - 1] + (centres[n - 1] - centres[n - 2]) / 2;
            columns[i] = {std::min(up, down), std::max(up, down)};
        }
    }
    if (depthReversed) std::reverse(columns.begin(), columns.end());
    // Gaps between cells are allowed, overlaps and empty cells are not. The negated comparison
    // also catches a span whose top and bottom are NaN.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!(columns[i].top < columns[i].bottom) || (i > 0 && columns[i].top < columns[i - 1].bottom))
            Refuse(path, "The depth cells of " + depth.name + " overlap or are empty (at index " + std::to_string(i) + ")");

    // The values: the whole slice read into the data set's own buffer
    // (ReadSlice). Stored as (time, depth) they stay where the library put them
    // (rows and columns turned over in place); another order is placed once.
    const std::size_t rows = time.length, cols = depth.length;
    // What the attributes make of the values, applied as they are read.
    ValueRules rules;
    if (const auto f = NumberAtt(nc.id, var, "_FillValue"); !f.empty()) rules.fill = f[0];
    rules.missing = NumberAtt(nc.id, var, "missing_value");
    // Only a pair counts as a range. valid_min and valid_max are read after it and so win where a
    // file has both.
    if (const auto r = NumberAtt(nc.id, var, "valid_range"); r.size() == 2) rules.lo = r[0], rules.hi = r[1];
    if (const auto r = NumberAtt(nc.id, var, "valid_min"); !r.empty()) rules.lo = r[0];
    if (const auto r = NumberAtt(nc.id, var, "valid_max"); !r.empty()) rules.hi = r[0];
    if (const auto r = NumberAtt(nc.id, var, "scale_factor"); !r.empty()) rules.scale = r[0];
    if (const auto r = NumberAtt(nc.id, var, "add_offset"); !r.empty()) rules.offset = r[0];
    // The full lengths from the file, not the counts of the slice; the chunk reader needs them
    // beside `start` and `count`.
    std::vector<std::size_t> dimLengths;
    for (int dim : dims) {
        std::size_t len = 0;
        nc_inq_dimlen(nc.id, dim, &len);
        dimLengths.push_back(len);
    }
    const std::string title = TextAtt(nc.id, var, "long_name").value_or(varName);
    if (cells) {
        // Only the asked cells: each run of consecutive rows in one read of
        // the run of columns, placed oldest first and top down as below.
        ExploreDataSet::KeptCells kept;
        // Rows outside the data are dropped without an error. The rest keep the order they were
        // asked in, numbered oldest first.
        for (std::int64_t r : cells->rows)
            if (r >= 0 && static_cast<std::size_t>(r) < rows) kept.rows.push_back(r);
        // Cuts the columns to those that exist: 5 columns from column 8 of 10 become 2.
        kept.firstCol = std::clamp<std::int64_t>(cells->firstCol, 0, static_cast<std::int64_t>(cols));
        kept.colCount = std::clamp<std::int64_t>(cells->colCount, 0, static_cast<std::int64_t>(cols) - kept.firstCol);
        // Without columns no rows are kept either, so the loop below does not ask for an empty
        // slice.
        if (kept.colCount == 0) kept.rows.clear();
        const std::size_t n = static_cast<std::size_t>(kept.colCount);
        kept.values.resize(kept.rows.size() * n);
        std::vector<double> read;
        // Rows 3, 4, 5 and 9 take two reads, 3 to 5 and then 9. A repeated row is not the
        // successor of itself, so it starts a run of its own.
        for (std::size_t i = 0; i < kept.rows.size();) {
            std::size_t j = i + 1;
            while (j < kept.rows.size() && kept.rows[j] == kept.rows[j - 1] + 1) ++j;
            const std::size_t run = j - i, first = static_cast<std::size_t>(kept.rows[i]);
            std::vector<std::size_t> from = start, size = count;
            // Maps the run to the file's own order. With 100 rows reversed, rows 10 to 12 are the
            // file's 89 down to 87, so the read starts at 100 - 10 - 3 = 87. The columns are
            // mapped in the same way.
            from[timePos] = timeReversed ? rows - first - run : first;
            size[timePos] = run;
            from[depthPos] = depthReversed ? cols - static_cast<std::size_t>(kept.firstCol) - n
                                           : static_cast<std::size_t>(kept.firstCol);
            size[depthPos] = n;
            read.assign(run * n, 0.0);
            ReadSlice({nc.id, var, type, from, size, dimLengths, read.data(), path, varName, &rules}, reading,
                      file.descriptor(), source.identity.size);
            // The other dimensions have a count of 1, so whichever of time and depth comes later
            // in the variable has neighbouring values side by side.
            const std::size_t strideT = timePos > depthPos ? 1 : n, strideD = timePos > depthPos ? run : 1;
            for (std::size_t k = 0; k < run; ++k) {
                // The block came in file order and is turned over here: in a reversed run of 3 the
                // first row asked for is the last one read.
                const std::size_t t = timeReversed ? run - 1 - k : k;
                for (std::size_t c = 0; c < n; ++c)
                    kept.values[(i + k) * n + c] = read[t * strideT + (depthReversed ? n - 1 - c : c) * strideD];
            }
            i = j;
        }
        // The axes are handed over whole; only the values are limited to the kept cells.
        source.data = std::make_shared<const ExploreDataSet>(title, TextAtt(nc.id, var, "units").value_or(""),
                                                             std::move(years), std::move(columns), std::move(kept));
        return source;
    }
    std::vector<double> values = ZeroedValues(rows * cols);
    // Holds plain pointers to `values` and `rules`, so both must outlive the read and `values`
    // must not be resized before it.
    NetCdfSlice slice{nc.id, var, type, start, count, dimLengths, values.data(), path, varName, &rules};
    ReadSlice(slice, reading, file.descriptor(), source.identity.size);
    std::size_t strideT = 1, strideD = 1;
    // Goes from the last dimension to the first; a stride is the product of the counts behind its
    // dimension. For 5 times and 3 depths, (time, depth) gives 3 and 1, (depth, time) gives 1 and
    // 5.
    for (std::size_t k = dims.size(); k-- > 0;) {
        if (k > timePos) strideT *= count[k];
        if (k > depthPos) strideD *= count[k];
    }
    // Strides of `cols` and 1 are already the layout wanted, so the common order needs no second
    // buffer. Another order holds both buffers until the copy is done.
    if (strideD != 1 || strideT != cols) {
        std::vector<double> placed = ZeroedValues(rows * cols);
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < cols; ++c) placed[r * cols + c] = values[r * strideT + c * strideD];
        values = std::move(placed);
    }
    // Swaps rows pairwise from both ends, which needs no extra memory; with an odd number the
    // middle one stays. This must follow the placing above, as it counts on rows of `cols` values.
    if (timeReversed)
        for (std::size_t r = 0; r < rows / 2; ++r)
            std::swap_ranges(values.begin() + static_cast<std::ptrdiff_t>(r * cols),
                             values.begin() + static_cast<std::ptrdiff_t>((r + 1) * cols),
                             values.begin() + static_cast<std::ptrdiff_t>((rows - 1 - r) * cols));
    if (depthReversed)
        for (std::size_t r = 0; r < rows; ++r)
            std::reverse(values.begin() + static_cast<std::ptrdiff_t>(r * cols),
                         values.begin() + static_cast<std::ptrdiff_t>((r + 1) * cols));

    source.data = std::make_shared<const ExploreDataSet>(title, TextAtt(nc.id, var, "units").value_or(""),
                                                         std::move(years), std::move(columns), std::move(values));
    return source;
}

// ---- writing ------------------------------------------------------------

std::optional<std::string> NetCdfGlobalText(const std::string& path, const std::string& name) {
    TextReader file(path);  // refuses what is not a regular file
    std::string openPath = "/proc/self/fd/" + std::to_string(file.descriptor());
    if (::access(openPath.c_str(), R_OK) != 0) openPath = path;
    FileIdentity id;
    file.identity(id);
    // A damaged header, like a file the library cannot open, gives nothing here, where
    // ReadNetCdfSource would throw.
    if (ClassicHeaderFault(file.descriptor(), id.size)) return std::nullopt;
    OpenNc nc;
    if (nc_open(openPath.c_str(), NC_NOWRITE, &nc.id) != NC_NOERR) return std::nullopt;
    return TextAtt(nc.id, NC_GLOBAL, name.c_str());
}

std::vector<TextAttribute> GlobalAttributes(const std::string& title, const std::string& source,
                                            const std::string& history, const std::vector<TextAttribute>& extra) {
    std::vector<TextAttribute> all{{"Conventions", "CF-1.8"}, {"title", title}, {"source", source}, {"history", history}};
    // An extra of the same name replaces the value in place, so names stay unique and the standard
    // four keep their order. Of two extras with one name the later wins.
    for (const TextAttribute& a : extra) {
        const auto same = std::find_if(all.begin(), all.end(), [&](const TextAttribute& b) { return b.name == a.name; });
        if (same != all.end())
            same->value = a.value;
        else
            all.push_back(a);
    }
    return all;
}

namespace {

// A variable name from a data set's name: letters, digits and '_', starting
// with a letter.
std::string VariableNameOf(const ExploreDataSet& set) {
    // "core-12.v2.csv" becomes "core_12_v2" and "12.csv" becomes "data_12". Only the last
    // extension goes, and a dot at the very start is not taken for one.
    std::string base = set.fileName();
    if (const std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.erase(dot);
    std::string name;
    for (char c : base)
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ? c : '_';
    if (name.empty() || !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        name = "data_" + name;
    // Leaves room below the library's limit of 256 characters for the number WriteNetCdf may
    // append.
    if (name.size() > 200) name.resize(200);
    return name;
}

// Carries the file being written with the OutputFile that reports its failures. `id` is below 0
// while the library has no file open.
struct NcWriter {
    OutputFile& out;
    int id = -1;
    void check(int status) {
        if (status != NC_NOERR) {
            // The library gives up its unfinished file before the failure is reported, and
            // clearing the id keeps it from being aborted twice.
            if (id >= 0) nc_abort(id);
            id = -1;
            out.fail(nc_strerror(status));
        }
    }
    void text(int var, const char* name, const std::string& value) {
        // The length is passed along, so no terminating NUL is stored with the text.
        check(nc_put_att_text(id, var, name, value.size(), value.data()));
    }
};

}  // namespace

void WriteNetCdf(const std::string& path, const std::vector<const ExploreDataSet*>& sets,
                 const std::vector<TextAttribute>& globals, bool flushToDisk) {
    if (sets.empty() || sets.size() > 2) throw PelorinError("One or two data sets are written to a NetCDF file", path, 0, PelorinError::Kind::Refused);
    OutputFile out(path, "The NetCDF file could not be written");
    NcWriter nc{out};
    // The library writes to the temporary path; the file appears under `path` only by the commit
    // at the end. NC_CLOBBER lets it replace a file already standing there.
    nc.check(nc_create(out.tempPath().c_str(), NC_NETCDF4 | NC_CLOBBER, &nc.id));
    int nv;
    // The two ends of a depth span, shared by the bounds of both data sets.
    nc.check(nc_def_dim(nc.id, "nv", 2, &nv));
    struct Ids {
        int time, depth, bounds, data;
    };
    std::vector<Ids> ids;
    // Names already taken in the file, which a data variable's name must avoid.
    std::vector<std::string> used{"nv"};
    const double fill = Missing;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const ExploreDataSet& set = *sets[i];
        // Two data sets have axes of their own, time_1 and time_2; a single one gets the plain
        // names.
        const std::string suffix = sets.size() > 1 ? "_" + std::to_string(i + 1) : "";
        const std::string timeName = "time" + suffix, depthName = "depth" + suffix, boundsName = depthName + "_bnds";
        int tdim, ddim;
        Ids v{};
        nc.check(nc_def_dim(nc.id, timeName.c_str(), static_cast<std::size_t>(set.rows()), &tdim));
        nc.check(nc_def_dim(nc.id, depthName.c_str(), static_cast<std::size_t>(set.cols()), &ddim));
        nc.check(nc_def_var(nc.id, timeName.c_str(), NC_DOUBLE, 1, &tdim, &v.time));
        nc.text(v.time, "units", "years BP");
        nc.text(v.time, "long_name", "time in years before present (present = 1950 CE)");
        nc.text(v.time, "axis", "T");
        nc.check(nc_def_var(nc.id, depthName.c_str(), NC_DOUBLE, 1, &ddim, &v.depth));
        nc.text(v.depth, "units", "m");
        nc.text(v.depth, "long_name", "depth below the surface");
        nc.text(v.depth, "standard_name", "depth");
        nc.text(v.depth, "positive", "down");
        nc.text(v.depth, "axis", "Z");
        nc.text(v.depth, "bounds", boundsName);
        const int bdims[2] = {ddim, nv};
        nc.check(nc_def_var(nc.id, boundsName.c_str(), NC_DOUBLE, 2, bdims, &v.bounds));
        used.insert(used.end(), {timeName, depthName, boundsName});
        // A data set called "time.csv" would clash with its own axis, so it becomes "time_1"; the
        // number is appended until the name is free.
        std::string name = VariableNameOf(set);
        while (std::find(used.begin(), used.end(), name) != used.end()) name += "_" + std::to_string(i + 1);
        used.push_back(name);
        const int vdims[2] = {tdim, ddim};
        nc.check(nc_def_var(nc.id, name.c_str(), NC_DOUBLE, 2, vdims, &v.data));
        // The 0 keeps filling switched on. Declaring Missing as the fill value lets readers
        // recognise the cells that get it below.
        nc.check(nc_def_var_fill(nc.id, v.data, 0, &fill));
        if (!set.units().empty()) nc.text(v.data, "units", set.units());
        nc.text(v.data, "long_name", set.fileName());
        ids.push_back(v);
    }
    for (const TextAttribute& a : globals) nc.text(NC_GLOBAL, a.name.c_str(), a.value);
    // Ends the definitions. The ids collected above are used from here on to put the values, in
    // the same order as `sets`.
    nc.check(nc_enddef(nc.id));

    for (std::size_t i = 0; i < sets.size(); ++i) {
        const ExploreDataSet& set = *sets[i];
        nc.check(nc_put_var_double(nc.id, ids[i].time, set.years().data()));
        std::vector<double> centres, bounds;
        for (const DepthSpan& d : set.columns()) {
            // Millimetres become metres, and the coordinate is the middle of the span: 5 to 15 mm
            // gives 0.01 m, with bounds 0.005 and 0.015. These go out as pairs, the layout the
            // (depth, nv) variable has.
            centres.push_back((d.top + d.bottom) / 2 / 1000);
            bounds.push_back(d.top / 1000);
            bounds.push_back(d.bottom / 1000);
        }
        nc.check(nc_put_var_double(nc.id, ids[i].depth, centres.data()));
        nc.check(nc_put_var_double(nc.id, ids[i].bounds, bounds.data()));
        const auto values = set.values();
        // The data set is const, so NaN can be replaced only in a copy; without any NaN the values
        // are written straight from it and the copy is saved.
        if (std::none_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) {
            nc.check(nc_put_var_double(nc.id, ids[i].data, values.data()));
        } else {
            std::vector<double> copy(values.begin(), values.end());
            for (double& v : copy)
                if (std::isnan(v)) v = Missing;
            nc.check(nc_put_var_double(nc.id, ids[i].data, copy.data()));
        }
    }
    // The id is cleared before the close is checked. Otherwise a failing nc_close would make
    // check() abort an id that has already been given up.
    const int closing = nc.id;
    nc.id = -1;
    nc.check(nc_close(closing));
    // Must come after the close, which is when the library writes out what it still holds.
    out.commit(flushToDisk);
}

}  // namespace pelorin
