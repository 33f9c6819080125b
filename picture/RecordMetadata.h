#pragma once

#include "core/Provenance.h"
#include "picture/FigureFile.h"

namespace pelorin {

// What a figure says about itself when `record` made it: the program and
// version as its software, the command as one line, the record's JSON and
// its time. The command's outputs and the windows' exports say it alike.
FileMetadata MetadataOfRecord(const ProvenanceRecord& record);

}  // namespace pelorin
