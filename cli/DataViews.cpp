/*
 * Hands the rest of the program one table of function pointers into the data views, wherever they
 * come from. Entries linked into this program win. Otherwise the module is searched for relative
 * to the folder of the running executable, opened with dlopen and asked for its table through one
 * C symbol. The outcome, table or failure text, is kept for the life of the process.
 */
#include "cli/DataViews.h"

#include "cli/DataQueries.h"
#include "core/PelorinError.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

// Defined in DataViewsLinked.cpp, which the module and the tests link and
// the command does not: its address is null there.
extern "C" __attribute__((weak)) const pelorin::DataViewEntries* pelorin_data_view_entries();

namespace pelorin {

namespace {

#ifndef PELORIN_VIEWS_FROM_BIN
#define PELORIN_VIEWS_FROM_BIN "../lib/pelorin"
#endif

std::string CommandFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating null, so the string below is built from the returned length.
    // "/usr/bin/x" gives "/usr/bin", and "/x" keeps its slash and gives "/".
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash == 0 ? 1 : slash);
}

const DataViewEntries* LoadModule(std::string& failure) {
    for (const std::string& path : DataViewsModulePaths(CommandFolder())) {
        // Only an absent file moves the search on: the first one that exists decides, even when
        // loading it fails.
        if (::access(path.c_str(), F_OK) != 0) continue;
        // Never closed: the application it makes lives until the end.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            failure = "The data views (" + path + ") cannot be loaded: " + (why ? why : "unknown reason");
            return nullptr;
        }
        using Entries = const DataViewEntries* (*)();
        const auto entries = reinterpret_cast<Entries>(::dlsym(handle, "pelorin_data_view_entries"));
        if (!entries) {
            failure = "The data views (" + path + ") are not this program's";
            return nullptr;
        }
        return entries();
    }
    failure = std::string("The data views are not installed: ") + kDataViewsModule +
              " is neither beside the command nor in its library folder (" +
              DataViewsModulePaths(CommandFolder()).back() + ")";
    return nullptr;
}

}  // namespace

std::vector<std::string> DataViewsModulePaths(const std::string& commandFolder) {
    return {commandFolder + "/" + kDataViewsModule,
            commandFolder + "/" + PELORIN_VIEWS_FROM_BIN + "/" + kDataViewsModule};
}

bool UsesDataViews(const RenderOptions& o) { return HasDataQueries(o) || !o.plots.empty() || !o.exportFile.empty(); }

const DataViewEntries* LinkedDataViews() {
    return pelorin_data_view_entries ? pelorin_data_view_entries() : nullptr;
}

const DataViewEntries& DataViews() {
    if (const DataViewEntries* linked = LinkedDataViews()) return *linked;
    // Declared before the table because LoadModule fills it during that initialisation; later
    // calls throw the same text without another attempt.
    static std::string failure;
    static const DataViewEntries* loaded = LoadModule(failure);
    if (!loaded) throw PelorinError(failure, {}, 0, PelorinError::Kind::Io);
    return *loaded;
}

}  // namespace pelorin
