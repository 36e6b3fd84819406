// The directory of the sub-blocks that close a composite block (segment and
// spectrum conditions, the analysis header): sub-block type to file offset,
// in file order for equal types, consumed by the composite parsers.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

typedef std::multimap<int, uint64_t> SubBlockDirectory;

// Lists the sub-blocks packed from begin to end; each must lie wholly within [begin, end).
// The stream is left at the start of the last sub-block.
void readSubBlockDirectory(SubBlockDirectory& dir, const uint64_t& begin, const uint64_t& end,
                           mivo::io::ZORBlockedReader& r);

// Takes the first sub-block of the type out of dir; false when there is none.
bool findSubBlock(SubBlockDirectory& dir, uint64_t& offset, int type);

// Takes all sub-blocks of the type out of dir, in file order.
void findSubBlocks(SubBlockDirectory& dir, std::vector<uint64_t>& offsets, int type);

}}} // namespace MIVO::io::ZOR
