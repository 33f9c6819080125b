/*
 * Turns a provenance record into a figure's metadata, with every field it sets derived from that
 * one record.
 */
#include "picture/RecordMetadata.h"

namespace pelorin {

FileMetadata MetadataOfRecord(const ProvenanceRecord& record) {
    FileMetadata m;
    m.software = record.program + " " + record.version;
    m.source = ProvenanceCommandLine(record);
    m.provenance = ProvenanceJson(record);
    m.time = record.time;
    return m;
}

}  // namespace pelorin
