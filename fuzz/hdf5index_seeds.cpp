// Writes the seeds of fuzz_hdf5index into a folder: small HDF5 files with a
// chunked dataset written by the library in each object header version,
// with indexes of one and two levels, edge chunks, chunks never written and
// an extendible dimension, a user block, each with its dataset's header address before it
// (8 bytes, little-endian) and a byte of the file's sizes of addresses.
//   fuzz_hdf5index_seeds FOLDER

#include <hdf5.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Seed(const std::string& folder, const char* name, H5F_libver_t low, hsize_t rows, hsize_t chunkRows,
          hsize_t chunkCols, hsize_t writtenRows, bool extendible, unsigned userBlock = 0) {
    constexpr hsize_t kCols = 3;
    const std::string path = folder + "/" + name + ".h5";
    const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
    H5Pset_libver_bounds(fapl, low, H5F_LIBVER_LATEST);
    const hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
    if (userBlock > 0) H5Pset_userblock(fcpl, userBlock);
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, fcpl, fapl);
    const hsize_t dims[] = {rows, kCols}, most[] = {H5S_UNLIMITED, kCols}, chunk[] = {chunkRows, chunkCols};
    const hid_t space = H5Screate_simple(2, dims, extendible ? most : nullptr);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(dcpl, 2, chunk);
    const hid_t data = H5Dcreate2(file, "v", H5T_IEEE_F32BE, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    if (file < 0 || data < 0) std::exit(1);
    std::vector<float> values(writtenRows * kCols);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
    const hsize_t start[] = {0, 0}, count[] = {writtenRows, kCols};
    const hid_t mem = H5Screate_simple(2, count, nullptr);
    H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr);
    if (writtenRows > 0 && H5Dwrite(data, H5T_NATIVE_FLOAT, mem, space, H5P_DEFAULT, values.data()) < 0) std::exit(1);
    H5O_info_t info{};
    if (H5Oget_info2(data, &info, H5O_INFO_BASIC) < 0) std::exit(1);
    H5Sclose(mem);
    H5Dclose(data);
    H5Pclose(dcpl);
    H5Sclose(space);
    H5Fclose(file);
    H5Pclose(fapl);
    H5Pclose(fcpl);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::ofstream out(folder + "/" + name, std::ios::binary);
    for (int i = 0; i < 8; ++i) out.put(static_cast<char>(info.addr >> (8 * i) & 0xff));
    out.put(static_cast<char>(userBlock / 64 << 4));  // offsets and lengths of 8 bytes, the user block
    out << bytes;
    if (!out) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    Seed(folder, "header1-leaf", H5F_LIBVER_EARLIEST, 20, 1, 3, 20, false);
    Seed(folder, "header2-leaf", H5F_LIBVER_V18, 20, 1, 3, 20, false);
    Seed(folder, "header1-two-levels-edges", H5F_LIBVER_EARLIEST, 200, 3, 2, 200, false);
    Seed(folder, "header2-two-levels-extendible", H5F_LIBVER_V18, 150, 1, 3, 150, true);
    Seed(folder, "header2-half-written", H5F_LIBVER_V18, 100, 2, 3, 50, false);
    Seed(folder, "header2-none-written", H5F_LIBVER_V18, 100, 2, 3, 0, false);
    Seed(folder, "header2-user-block", H5F_LIBVER_V18, 40, 2, 3, 40, false, 512);
    Seed(folder, "newest-format", H5F_LIBVER_LATEST, 40, 2, 3, 40, false);
    return 0;
}
