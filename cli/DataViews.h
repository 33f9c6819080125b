#pragma once

#include "cli/RenderCommand.h"

#include <iosfwd>
#include <optional>
#include <string>

class QGuiApplication;

namespace pelorin {

// The data views of the command (the data queries, the --plot figures, the
// --export of data sets, NetCDF records of how a file was made) need the
// plotting library, the widgets and the NetCDF library; a picture of the
// classic kind needs none of them. The command itself is linked without
// them and loads them from a module beside it only for a run that asks for
// them; the tests and the module link them in. These are the entry points
// either way.
struct DataViewEntries {
    // Reads the data files of a run that UsesDataViews and answers it in
    // this process (the state and view of RunRender).
    int (*answer)(const RenderOptions& options, ProgramState& state, MainView& view, std::ostream& out,
                  std::ostream& err);
    // The whole RunRender of such a run in the module.
    int (*run)(const RenderOptions& options, std::ostream& out, std::ostream& err, const ScanOptions& scan);
    // The application a run with Explore figures needs: a QApplication.
    QGuiApplication* (*makeApplication)(int& argc, char** argv);
    // NetCdfGlobalText of the NetCDF reader.
    std::optional<std::string> (*netCdfGlobalText)(const std::string& path, const std::string& name);
};

// The name of the module and where the command looks for it: beside the
// command (the build tree), then in the library folder of the install.
inline constexpr const char* kDataViewsModule = "pelorin-render-views.so";
std::vector<std::string> DataViewsModulePaths(const std::string& commandFolder);

// Whether a run reads its data through the data views.
bool UsesDataViews(const RenderOptions& options);

// The entries linked into this program; null in the command, which loads them.
const DataViewEntries* LinkedDataViews();

// The entries: linked in, or loaded from the module once. Throws
// PelorinError (Io) naming the module when it cannot be loaded.
const DataViewEntries& DataViews();

}  // namespace pelorin

// What the module hands out (dlsym); defined with the linked entries.
extern "C" const pelorin::DataViewEntries* pelorin_data_view_entries();
