// The colour layout of the console-type sinks: a <layout> element turned once into
// one pair of console attribute bits (to set, to keep) per level.
#pragma once

#include <boost/array.hpp>
#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>

#include <utility>

namespace mivo { namespace logging { namespace impl {

// Indexed by level; first = attribute bits to set, second = mask of the current
// bits to keep. A mask of 0xFFFF leaves the attributes of that level as they are.
typedef boost::array<std::pair<unsigned short, unsigned short>, 6> LevelOpcodes;

// Reads the optional <layout> child of a sink element; absent leaves `opcodes`
// empty (plain output). Layout errors raise std::runtime_error.
void read_formatter(const boost::property_tree::ptree& element,
                    boost::optional<LevelOpcodes>& opcodes);

LevelOpcodes create_level_opcodes(const boost::property_tree::ptree& layout);

// The attributes a line is shown with: (current AND keep) OR set.
inline unsigned short applyOpcode(const std::pair<unsigned short, unsigned short>& opcode,
                                  unsigned short current) {
    return static_cast<unsigned short>((current & opcode.second) | opcode.first);
}

}}} // namespace mivo::logging::impl
