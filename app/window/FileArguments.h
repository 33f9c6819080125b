#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelorin {

// The data files named on the viewer's command line ([--explore] [DATA1
// [DATA2]], "--" ends the options). Nothing and a message in `error` for
// anything else. With `explore`, "--explore" is taken (it needs a data
// file) and reported there.
std::optional<QStringList> DataFileArguments(const QStringList& arguments, QString& error,
                                             bool* explore = nullptr);

}  // namespace pelorin
