#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelorin {

class ExploreWindow;
class TfrmPelorin;

// The data files named on the viewer's command line ([--explore] [DATA1
// [DATA2]], "--" ends the options). Nothing and a message in `error` for
// anything else. With `explore`, "--explore" is taken (it needs a data
// file) and reported there.
std::optional<QStringList> DataFileArguments(const QStringList& arguments, QString& error,
                                             bool* explore = nullptr);

// Opens the files the command line named in `window` (shown already), with
// `explore` also in an Explore window. Files the main window does not read
// (NetCDF, CSV) open in an Explore window of their own, the main window left
// empty; that window is returned. Throws PelorinError naming a file that
// cannot be read that way.
ExploreWindow* OpenStartFiles(TfrmPelorin& window, const QStringList& files, bool explore);

}  // namespace pelorin
