#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelorin {

// The data files named on the viewer's command line ([DATA1 [DATA2]], "--"
// ends the options). Nothing and a message in `error` for anything else.
std::optional<QStringList> DataFileArguments(const QStringList& arguments, QString& error);

}  // namespace pelorin
