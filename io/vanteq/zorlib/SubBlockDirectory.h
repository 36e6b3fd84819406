// The directory of the sub-blocks that close a composite block (segment and
// spectrum conditions, the analysis header): sub-block type to file offset,
// in file order for equal types, consumed by the composite parsers.
#pragma once

#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace MIVO { namespace io { namespace ZOR {

class BlockCursor;

typedef std::multimap<int, uint64_t> SubBlockDirectory;

// Lists the sub-blocks packed from begin to end; each must lie wholly within [begin, end).
// The stream is left at the start of the last sub-block.
void readSubBlockDirectory(SubBlockDirectory& dir, const uint64_t& begin, const uint64_t& end,
                           mivo::io::ZORBlockedReader& r);

// Takes the first sub-block of the type out of dir; false when there is none.
bool findSubBlock(SubBlockDirectory& dir, uint64_t& offset, int type);

// Takes all sub-blocks of the type out of dir, in file order.
void findSubBlocks(SubBlockDirectory& dir, std::vector<uint64_t>& offsets, int type);

// Lists the sub-blocks from subBlockOffset to the end of the block; none when the offset is 0.
SubBlockDirectory listSubBlocks(mivo::io::ZORBlockedReader& r, const BlockCursor& block, uint32_t subBlockOffset);

// Parses the first sub-block of the type into member; member is left as it is when there is none.
template <class Block>
void takeFirst(mivo::io::ZORBlockedReader& r, SubBlockDirectory& dir, int type, std::shared_ptr<Block>& member) {
    uint64_t offset = 0;
    if (!findSubBlock(dir, offset, type)) return;
    r.seek(offset);
    auto block = std::make_shared<Block>();
    block->Read(r);
    member = block;
}

// Parses all sub-blocks of the type into members, in file order.
template <class Block>
void takeAll(mivo::io::ZORBlockedReader& r, SubBlockDirectory& dir, int type,
             std::vector<std::shared_ptr<Block>>& members) {
    std::vector<uint64_t> offsets;
    findSubBlocks(dir, offsets, type);
    members.clear();
    members.reserve(offsets.size());
    for (const uint64_t offset : offsets) {
        r.seek(offset);
        auto block = std::make_shared<Block>();
        block->Read(r);
        members.push_back(block);
    }
}

}}} // namespace MIVO::io::ZOR
