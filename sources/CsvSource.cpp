/*
 * Converts between delimited text and an ExploreDataSet, in both directions. Reading depends on
 * its order: the header is split first, its first field sets the factor for the years and its
 * other fields the depth spans, and only then are the rows read against that column count, sorted
 * oldest first and handed over as a shared constant data set. Input that does not fit ends in a
 * PelorinError, so a partly filled source is never returned. Writing puts out explicit spans in
 * millimetres, which the header parser takes back without rounding them.
 */
#include "sources/CsvSource.h"

#include "core/Constants.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "explore/ExploreQueries.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pelorin {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// characters stay as they are.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Years per unit of the year column's header; 0 when it names none.
double YearFactor(std::string_view header) {
    std::string h = Lower(Trim(header));
    // Blanks inside the name become underscores, so "Years BP" matches years_bp.
    std::replace(h.begin(), h.end(), ' ', '_');
    if (h == "year_bp" || h == "years_bp" || h == "age" || h == "year" || h == "age_bp" || h == "yr_bp") return 1;
    // Thousands of years: a row value of 12.5 under "ka" becomes 12500 years.
    if (h == "ka" || h == "ka_bp" || h == "age_ka") return 1000;
    return 0;
}

// Millimetres per unit; 0 when `unit` is none of them.
double MillimetresPer(std::string_view unit) {
    const std::string u = Lower(Trim(unit));
    if (u == "mm" || u == "millimeter" || u == "millimeters" || u == "millimetre" || u == "millimetres") return 1;
    if (u == "cm" || u == "centimeter" || u == "centimeters" || u == "centimetre" || u == "centimetres") return 10;
    if (u == "m" || u == "meter" || u == "meters" || u == "metre" || u == "metres") return 1000;
    return 0;
}

// One parsed depth header in mm. Without a span, bottom stays 0 and means nothing; ReadCsvSource
// derives the real bottom from the neighbouring columns.
struct DepthHeader {
    double top = 0;
    double bottom = 0;
    bool span = false;
};

// For years and depths, which must be finite: NaN would break the sorting and the order checks,
// which rest on plain comparisons.
std::optional<double> Number(std::string_view s) {
    const auto v = ParseRealToken(Trim(s));
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// A micrometre grid: depths given in m or cm come out as the same doubles
// as the same depths written in mm.
double ToMillimetres(double v, double factor) { return factor == 1 ? v : std::round(v * factor * 1e6) / 1e6; }

// "120", "0.5 (m)", "[cm] 10", "depth_m 0.5", "0-50", "0.5-1.0 m".
std::optional<DepthHeader> ParseDepthHeader(std::string_view text) {
    // Works by removal: a bracketed unit, the word "depth" with its unit and a unit at the end are
    // taken off in turn, until only a number or a span is left. "depth_m 0.5" loses "depth_", then
    // "m" sets the factor to 1000, and the remaining 0.5 becomes 500 mm.
    std::string h = Lower(Trim(text));
    double factor = 1;
    // Sets the factor for both ends of a span; a unit found later replaces an earlier one. An
    // unknown unit returns false, and the header is then refused rather than read as mm.
    auto takeUnit = [&](std::string_view unit) {
        const double f = MillimetresPer(unit);
        if (f == 0) return false;
        factor = f;
        return true;
    };
    // A unit in brackets anywhere.
    for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
        const std::size_t a = h.find(open);
        if (a == std::string::npos) continue;
        const std::size_t b = h.find(close, a);
        if (b == std::string::npos || !takeUnit(std::string_view(h).substr(a + 1, b - a - 1))) return std::nullopt;
        // The bracket is cut out wherever it stands, so "[cm] 10" and "10 [cm]" leave the same
        // number behind.
        h.erase(a, b - a + 1);
    }
    std::string_view rest = Trim(h);
    if (rest.starts_with("depth")) {
        rest.remove_prefix(5);
        if (rest.starts_with("_")) {
            rest.remove_prefix(1);
            std::size_t n = 0;
            while (n < rest.size() && rest[n] >= 'a' && rest[n] <= 'z') ++n;
            if (!takeUnit(rest.substr(0, n))) return std::nullopt;
            rest.remove_prefix(n);
        }
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '_' || rest.front() == '=' || rest.front() == ':'))
            rest.remove_prefix(1);
    }
    // A unit written after the number.
    {
        // Letters are skipped backwards from the end. In "0.5-1.0 m" n stops at 8, "m" sets the
        // factor to 1000 and "0.5-1.0" is left, which the loop below splits into 500 and 1000 mm.
        std::size_t n = rest.size();
        while (n > 0 && rest[n - 1] >= 'a' && rest[n - 1] <= 'z' && rest[n - 1] != 'e') --n;
        if (n < rest.size() && n > 0) {
            if (!takeUnit(rest.substr(n))) return std::nullopt;
            rest = Trim(rest.substr(0, n));
        }
    }
    // A span: a '-' after a digit or a point.
    for (std::size_t i = 1; i < rest.size(); ++i) {
        // Starting at index 1 leaves a leading minus as a sign, and a '-' after an 'e' belongs to
        // an exponent, so "-5" and "1e-3" are each one depth. "0 - 50" is a span, because a blank
        // before the '-' counts too.
        if (rest[i] != '-') continue;
        const char before = rest[i - 1];
        if (!((before >= '0' && before <= '9') || before == '.' || before == ' ')) continue;
        const auto top = Number(rest.substr(0, i)), bottom = Number(rest.substr(i + 1));
        if (!top || !bottom) return std::nullopt;
        return DepthHeader{ToMillimetres(*top, factor), ToMillimetres(*bottom, factor), true};
    }
    const auto top = Number(rest);
    if (!top) return std::nullopt;
    return DepthHeader{ToMillimetres(*top, factor), 0, false};
}

// Splits one line at `delimiter`, outside double quotes; a quote inside a
// quoted field is written twice. Returns false for an unclosed quote.
bool SplitFields(std::string_view line, char delimiter, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote is one quote character; the extra ++i steps over its second
                // half, which would otherwise close the field.
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && Trim(field).empty() && !wasQuoted) {
            // Only blanks came before this quote, and they are dropped. A quote after other text,
            // or a second one after the quoted part has closed, is kept as an ordinary character.
            field.clear();
            quoted = wasQuoted = true;
        } else if (c == delimiter) {
            fields.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    if (quoted) return false;
    // The last field has no delimiter behind it. Even an empty line gives one field, which is why
    // callers may use fields[0] without a check once this returns true.
    fields.push_back(std::move(field));
    return true;
}

// Looks at the header alone and takes the first kind present, so a header with both semicolons and
// commas is split at the semicolons. With none of the three the comma is returned, and the reader
// then refuses the single field for want of a depth column.
char SniffDelimiter(std::string_view header) {
    for (char c : {'\t', ';', ','})
        if (header.find(c) != std::string_view::npos) return c;
    return ',';
}

std::string Shortest(double v) {
    std::string s;
    AppendShortest(s, v);
    return s;
}

// Covers the texts only. A cell holding the number Missing itself needs no case here, because it
// is stored as that same number.
bool IsMissingText(std::string_view s) {
    const std::string t = Lower(Trim(s));
    return t.empty() || t == "na" || t == "nan" || t == "n/a";
}

// Throws in every case, so code after a call may rely on the condition tested. Columns count from
// 1 with the year as 1, hence the c + 2 that callers pass for depth column c.
[[noreturn]] void Refuse(const std::string& path, long line, std::size_t column, const std::string& what,
                         std::string_view text) {
    throw PelorinError(what + " in column " + std::to_string(column), path, line, PelorinError::Kind::BadData,
                       QuotedExcerpt(text));
}

std::string DataSetName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsYearHeader(std::string_view header) { return YearFactor(header) != 0; }

DataSource ReadCsvSource(const std::string& path, char delimiter) {
    TextReader reader(path);
    DataSource source;
    source.path = path;
    source.format = SourceFormat::Csv;
    // The identity comes from the reader that also reads the content, so both belong to the same
    // open file.
    reader.identity(source.identity);

    std::string header = reader.readLine();
    // Must go before the year header is looked up: the mark would stick to the first field and no
    // year name would match. The '\r' of a Windows line end would likewise stick to the last
    // field.
    if (header.starts_with("\xEF\xBB\xBF")) header.erase(0, 3);  // a spreadsheet's byte-order mark
    if (!header.empty() && header.back() == '\r') header.pop_back();
    if (delimiter == 0) delimiter = SniffDelimiter(header);
    std::vector<std::string> fields;
    if (!SplitFields(header, delimiter, fields)) Refuse(path, 1, 1, "An unclosed quote", header);
    const double yearFactor = YearFactor(fields[0]);
    if (yearFactor == 0)
        Refuse(path, 1, 1,
               "The first column must be the year BP (year_bp, age, year, years BP; ka or ka_bp in thousands)",
               fields[0]);
    if (fields.size() < 2) Refuse(path, 1, 2, "No depth column after the year", header);

    const std::size_t cols = fields.size() - 1;
    std::vector<DepthHeader> depths(cols);
    for (std::size_t c = 0; c < cols; ++c) {
        const auto d = ParseDepthHeader(fields[c + 1]);
        if (!d) Refuse(path, 1, c + 2, "A depth header must be a depth in mm or a span TOP-BOTTOM, with an optional unit (m, cm, mm)", fields[c + 1]);
        depths[c] = *d;
        // Tops must strictly increase because each one also serves as the bottom of the column
        // before it.
        if (c > 0 && !d->span && !(d->top > depths[c - 1].top))
            Refuse(path, 1, c + 2, "The depths must go down from the first column on without overlapping",
                   fields[c + 1]);
        if (c > 0 && d->span != depths[0].span)
            Refuse(path, 1, c + 2, "Depth headers must all be tops or all be spans TOP-BOTTOM", fields[c + 1]);
    }
    std::vector<DepthSpan> columns(cols);
    for (std::size_t c = 0; c < cols; ++c) {
        if (depths[0].span) {
            columns[c] = {depths[c].top, depths[c].bottom};
        } else if (cols == 1) {
            // With one top there is no neighbour to take a thickness from.
            Refuse(path, 1, 2, "A single depth column needs its span TOP-BOTTOM", fields[1]);
        } else {
            // Tops 0, 10 and 30 give the columns 0-10, 10-30 and 30-50: the last repeats the
            // thickness of 20 before it. Index c - 1 exists there because cols is at least 2.
            const double bottom = c + 1 < cols ? depths[c + 1].top : depths[c].top + (depths[c].top - depths[c - 1].top);
            columns[c] = {depths[c].top, bottom};
        }
        const DepthSpan& d = columns[c];
        // Catches what the header loop leaves open for spans: one with no thickness, or one that
        // starts above the previous bottom. A gap, as in 0-10 then 20-30, is accepted.
        if (!(d.top < d.bottom) || (c > 0 && d.top < columns[c - 1].bottom))
            Refuse(path, 1, c + 2, "The depths must go down from the first column on without overlapping",
                   fields[c + 1]);
    }

    // Rows as read, then put in time order.
    std::vector<double> years;
    // One flat array, row after row with cols values each, so file row r starts at r * cols.
    std::vector<double> values;
    // The line each row came from, needed once sorting has separated rows from their place in the
    // file.
    std::vector<long> lines;
    const std::int64_t maxCells = std::int64_t{1} << 26;
    while (!reader.atEof()) {
        // Taken before the line is read, so that a refusal names the row's own line.
        const long lineNo = reader.line();
        std::string line = reader.readLine();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        if (!SplitFields(line, delimiter, fields)) Refuse(path, lineNo, fields.size(), "An unclosed quote", line);
        // A short row is reported at its last field, a long one at its first surplus field: with 5
        // header fields, a row of 3 names column 3 and a row of 7 names column 6.
        if (fields.size() != cols + 1)
            Refuse(path, lineNo, std::min(fields.size(), cols + 1) + (fields.size() > cols + 1 ? 1 : 0),
                   "The row has " + std::to_string(fields.size()) + " fields where the header has " +
                       std::to_string(cols + 1),
                   line);
        const auto year = Number(fields[0]);
        if (!year) Refuse(path, lineNo, 1, "The year is not a number", fields[0]);
        years.push_back(*year * yearFactor);
        lines.push_back(lineNo);
        // Tested before the row's values are stored, so a file that is too large stops here
        // instead of filling memory first. The limit of 2^26 is 67108864 cells.
        if (static_cast<std::int64_t>(years.size() * cols) > maxCells)
            throw PelorinError("The data set has too many cells to explore (more than 64 million)", path, lineNo, PelorinError::Kind::Refused);
        for (std::size_t c = 0; c < cols; ++c) {
            const std::string& f = fields[c + 1];
            if (IsMissingText(f)) {
                values.push_back(Missing);
                continue;
            }
            const auto v = ParseRealToken(Trim(f));
            if (!v || std::isinf(*v)) Refuse(path, lineNo, c + 2, "The value is not a number", f);
            values.push_back(*v);
        }
    }
    if (years.empty()) throw PelorinError("The file holds a header and no rows", path, 1, PelorinError::Kind::BadData);

    std::vector<std::size_t> order(years.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts row numbers, not the rows. Years count back from the present, so the largest is the
    // oldest and comes first: years 100, 300, 200 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return years[a] > years[b]; });
    std::vector<double> sortedYears(years.size());
    std::vector<double> sortedValues(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t r = order[i];
        // Sorting has put equal years side by side, so comparing with the previous row finds every
        // repeat. The later of the two lines is named, and the year is divided by its factor again
        // to show it in the file's own unit.
        if (i > 0 && years[r] == sortedYears[i - 1])
            Refuse(path, std::max(lines[r], lines[order[i - 1]]), 1, "The year is given twice", Shortest(years[r] / yearFactor));
        sortedYears[i] = years[r];
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(r * cols), cols,
                    sortedValues.begin() + static_cast<std::ptrdiff_t>(i * cols));
    }
    source.data = std::make_shared<const ExploreDataSet>(DataSetName(path), std::string(), std::move(sortedYears),
                                                         std::move(columns), std::move(sortedValues));
    return source;
}

// Each column is written as a full span even if it was read from tops, so gaps and the last
// column's thickness survive a round trip.
std::string CsvText(const ExploreDataSet& set) {
    std::string out = "year_bp";
    for (const DepthSpan& d : set.columns()) {
        out += ',';
        AppendShortest(out, d.top);
        out += '-';
        AppendShortest(out, d.bottom);
    }
    out += '\n';
    for (std::int64_t r = 0; r < set.rows(); ++r) {
        AppendShortest(out, set.yearOf(r));
        for (double v : set.row(r)) {
            out += ',';
            // Missing and NaN both leave the field empty, so a NaN comes back as Missing when the
            // text is read again.
            if (v != Missing && !std::isnan(v)) AppendShortest(out, v);
        }
        out += '\n';
    }
    return out;
}

}  // namespace pelorin
