// Writes the seeds of fuzz_netcdf into a folder: small classic, 64-bit
// offset and 64-bit data NetCDF files with the C library (a time by depth
// variable with CF coordinates and attributes; packed shorts with a fill
// value; a record dimension beside a site's singleton), and copies of each
// with a count, a length or an offset of the header made huge, and cut short.
//   fuzz_netcdf_seeds FOLDER

#include <netcdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Ok(int status) {
    if (status != NC_NOERR) {
        std::fprintf(stderr, "netcdf: %s\n", nc_strerror(status));
        std::exit(1);
    }
}

void Text(int nc, int var, const char* name, const char* value) {
    Ok(nc_put_att_text(nc, var, name, std::strlen(value), value));
}

// Time by depth in float64, with the coordinates' units and bounds.
void Plain(const std::string& path, int mode) {
    int nc, t, d, nv, tv, dv, bv, v;
    Ok(nc_create(path.c_str(), mode | NC_CLOBBER, &nc));
    Ok(nc_def_dim(nc, "time", 3, &t));
    Ok(nc_def_dim(nc, "depth", 2, &d));
    Ok(nc_def_dim(nc, "nv", 2, &nv));
    Ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &t, &tv));
    Ok(nc_def_var(nc, "depth", NC_DOUBLE, 1, &d, &dv));
    const int bdims[] = {d, nv}, vdims[] = {t, d};
    Ok(nc_def_var(nc, "depth_bnds", NC_DOUBLE, 2, bdims, &bv));
    Ok(nc_def_var(nc, "temp", NC_DOUBLE, 2, vdims, &v));
    Text(nc, tv, "units", "years BP");
    Text(nc, tv, "axis", "T");
    Text(nc, dv, "units", "m");
    Text(nc, dv, "axis", "Z");
    Text(nc, dv, "positive", "down");
    Text(nc, dv, "bounds", "depth_bnds");
    Text(nc, v, "units", "degC");
    Text(nc, v, "long_name", "ground temperature");
    const double fill = -999;
    Ok(nc_put_att_double(nc, v, "_FillValue", NC_DOUBLE, 1, &fill));
    Text(nc, NC_GLOBAL, "Conventions", "CF-1.8");
    Ok(nc_enddef(nc));
    const double times[] = {300, 200, 100}, depths[] = {0.25, 0.75}, bounds[] = {0, 0.5, 0.5, 1};
    const double values[] = {1, 2, -999, 4, 5, 6};
    Ok(nc_put_var_double(nc, tv, times));
    Ok(nc_put_var_double(nc, dv, depths));
    Ok(nc_put_var_double(nc, bv, bounds));
    Ok(nc_put_var_double(nc, v, values));
    Ok(nc_close(nc));
}

// Depth by time (the other order) as packed shorts, time along the record
// dimension, a singleton site dimension beside them.
void Packed(const std::string& path, int mode) {
    int nc, t, d, s, tv, dv, v;
    Ok(nc_create(path.c_str(), mode | NC_CLOBBER, &nc));
    Ok(nc_def_dim(nc, "time", NC_UNLIMITED, &t));
    Ok(nc_def_dim(nc, "depth", 3, &d));
    Ok(nc_def_dim(nc, "site", 1, &s));
    Ok(nc_def_var(nc, "time", NC_FLOAT, 1, &t, &tv));
    Ok(nc_def_var(nc, "depth", NC_FLOAT, 1, &d, &dv));
    const int vdims[] = {t, s, d};
    Ok(nc_def_var(nc, "ice", NC_SHORT, 3, vdims, &v));
    Text(nc, tv, "units", "days since 1950-01-01");
    Text(nc, tv, "calendar", "noleap");
    Text(nc, dv, "units", "cm");
    Text(nc, dv, "standard_name", "depth");
    const double scale = 0.5, offset = 10;
    const short fill = -32767;
    Ok(nc_put_att_double(nc, v, "scale_factor", NC_DOUBLE, 1, &scale));
    Ok(nc_put_att_double(nc, v, "add_offset", NC_DOUBLE, 1, &offset));
    Ok(nc_put_att_short(nc, v, "_FillValue", NC_SHORT, 1, &fill));
    Ok(nc_enddef(nc));
    const float times[] = {-3650, -7300}, depths[] = {5, 15, 25};
    const short values[] = {1, 2, -32767, 4, 5, 6};
    const std::size_t start[] = {0}, count[] = {2};
    Ok(nc_put_vara_float(nc, tv, start, count, times));
    Ok(nc_put_var_float(nc, dv, depths));
    const std::size_t vstart[] = {0, 0, 0}, vcount[] = {2, 1, 3};
    Ok(nc_put_vara_short(nc, v, vstart, vcount, values));
    Ok(nc_close(nc));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::exit(1);
}

// Copies of a file with one four-byte word of its header made huge at every
// word up to `words`, and the file cut after its first `cut` bytes.
void Damaged(const std::string& path, std::size_t words, std::size_t cut) {
    const std::string bytes = ReadAll(path);
    for (std::size_t w = 1; w < words && 4 * w + 4 <= bytes.size(); ++w) {
        std::string copy = bytes;
        std::memcpy(copy.data() + 4 * w, "\x7f\xff\xff\xf0", 4);
        WriteAll(path + ".huge" + std::to_string(w), copy);
    }
    WriteAll(path + ".cut", bytes.substr(0, std::min(cut, bytes.size())));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_netcdf_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        int mode;
    } formats[] = {{"classic", 0}, {"offset64", NC_64BIT_OFFSET}, {"cdf5", NC_64BIT_DATA}};
    for (const auto& f : formats) {
        const std::string plain = folder + "/plain-" + f.name + ".nc", packed = folder + "/packed-" + f.name + ".nc";
        Plain(plain, f.mode);
        Packed(packed, f.mode);
        Damaged(plain, 48, 200);
        Damaged(packed, 24, 100);
    }
    return 0;
}
