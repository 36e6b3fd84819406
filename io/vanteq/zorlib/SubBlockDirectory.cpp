// Listing and taking the sub-blocks of a composite block.
#include "io/vanteq/zorlib/SubBlockDirectory.h"

#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/CZORUtil.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <sstream>

namespace MIVO { namespace io { namespace ZOR {

// Walks a run of sub-blocks by their headers alone and files each one's type and absolute offset
// in a multimap, from which the lookups by type remove what they hand out, so a sub-block taken
// once is not found again. listSubBlocks starts from a block cursor and turns a block-relative
// offset into the absolute range to walk. Each size is checked before the walk steps over it.
void readSubBlockDirectory(SubBlockDirectory& dir, const uint64_t& begin, const uint64_t& end,
                           mivo::io::ZORBlockedReader& r) {
    if (end > r.fileSize()) r.readError();
    if (begin > end) {
        std::ostringstream s;
        s << "Sub-blocks at offset " << begin << " end after their block at " << end << ".";
        r.formatError(s.str());
    }
    for (uint64_t offset = begin; offset < end;) {
        // The loop condition keeps offset below end, so the subtraction cannot wrap. With end at
        // 130, a sub-block of 24 bytes at 100 leads to 124, where the 6 bytes left fail here.
        if (end - offset < RESOURCE_HEADER_SIZE) {
            std::ostringstream s;
            s << "Sub-block header at offset " << offset << " needs 8 bytes, only " << end - offset
              << " left in its block ending at " << end << ".";
            r.formatError(s.str());
        }
        r.seek(offset);
        const _RESOURCE_HEADER h = readResourceHeader(r);
        r.seek(offset);
        // A size below the header would never advance the listing.
        if (h.size < RESOURCE_HEADER_SIZE) {
            std::ostringstream s;
            s << "Sub-block of type " << h.type << " at offset " << offset << " has size " << h.size
              << ", below its 8-byte header.";
            r.formatError(s.str());
        }
        // Comparing with the bytes left avoids an overflowing offset + size; a sub-block that ends
        // exactly at end is accepted.
        if (h.size > end - offset) {
            std::ostringstream s;
            s << "Sub-block of type " << h.type << " at offset " << offset << " has size " << h.size
              << ", beyond its block ending at " << end << ".";
            r.formatError(s.str());
        }
        dir.emplace(static_cast<int>(h.type), offset);
        offset += h.size;
    }
}

bool findSubBlock(SubBlockDirectory& dir, uint64_t& offset, int type) {
    // Equal types keep their insertion order, which is file order: the lowest offset comes first.
    const auto it = dir.lower_bound(type);
    if (it == dir.end() || it->first != type) return false;
    offset = it->second;
    dir.erase(it);
    return true;
}

void findSubBlocks(SubBlockDirectory& dir, std::vector<uint64_t>& offsets, int type) {
    offsets.clear();
    offsets.reserve(10);
    const auto range = dir.equal_range(type);
    for (auto it = range.first; it != range.second; ++it) offsets.push_back(it->second);
    dir.erase(range.first, range.second);
}

SubBlockDirectory listSubBlocks(mivo::io::ZORBlockedReader& r, const BlockCursor& block, uint32_t subBlockOffset) {
    SubBlockDirectory dir;
    if (subBlockOffset == 0) return dir;
    // An offset equal to the block size passes and gives an empty directory, since begin and end
    // then coincide.
    if (subBlockOffset > block.size()) block.fail("Sub-block offset", subBlockOffset, block.begin());
    readSubBlockDirectory(dir, block.begin() + subBlockOffset, block.end(), r);
    return dir;
}

}}} // namespace MIVO::io::ZOR
