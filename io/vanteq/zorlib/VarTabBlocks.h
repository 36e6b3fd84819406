// The variable tables of the condition blocks: plain tables that apply to a
// whole condition and extended tables of one acquisition key, holding scalar
// values, texts, or vectors of int, double or text per variable.
// Test-side encoder: tests/support/ZorAnalysisWriter.h.
#pragma once

#include "io/vanteq/zorlib/ZORResource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

class BlockCursor;

// The plain table heads, 16 bytes.
struct _VAR_TAB_HEADER {
    _RESOURCE_HEADER header;
    uint32_t dataOffset = 0;  // relative offset of the first entry
    uint32_t count = 0;
};
// The extended heads, 20 bytes: the acquisition key the table applies to, in stored order.
struct _VAR_TAB_HEADER_EXTENDED : _VAR_TAB_HEADER {
    uint8_t polarity = 0;
    uint8_t acquisitionMode = 0;
    uint8_t msLevel = 0;  // 0 = MS^1
    uint8_t scanMode = 0;
};
struct _STRING_TAB_HEADER : _VAR_TAB_HEADER {};
struct _STRING_TAB_HEADER_EXTENDED : _VAR_TAB_HEADER_EXTENDED {};
struct _TYPED_VAR_TAB_HEADER : _VAR_TAB_HEADER {};
struct _TYPED_VAR_TAB_HEADER_EXTENDED : _VAR_TAB_HEADER_EXTENDED {};

// One value-table entry, 10 bytes as stored: variable index, then 8 value bytes read as a double or,
// for an int variable, as a signed 32-bit integer in the first four.
struct VarTabValueEntry {
    uint8_t stored[10] = {};
    uint16_t variableIndex() const;
    int32_t intValue() const;
    double doubleValue() const;
};

// One string-table entry: its 8-byte head as stored and the trimmed text.
struct StringTabEntry {
    uint8_t stored[8] = {};
    uint16_t entrySize = 0;
    uint16_t variableIndex = 0;
    uint16_t length = 0;
    std::string text;
};

// One typed-table entry: its 8-byte head as stored and the values. A text entry whose pieces do not
// match its value count keeps no values.
template <class T>
struct TypedVarTabEntry {
    uint8_t stored[8] = {};
    uint16_t entrySize = 0;
    uint16_t variableIndex = 0;
    uint16_t valueCount = 0;
    std::vector<T> values;
};

// The entries of one table from its dataOffset, given the count; the cursor spans the table block.
void readVarTabValueEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                            std::vector<VarTabValueEntry>& entries);
void readStringTabEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                          std::vector<StringTabEntry>& entries);
void readTypedIntEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                         std::vector<TypedVarTabEntry<int>>& entries);
void readTypedDoubleEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                            std::vector<TypedVarTabEntry<double>>& entries);
void readTypedStringEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                            std::vector<TypedVarTabEntry<std::string>>& entries);

// Value tables (0x01 plain, 0x0D extended).
template <class H>
class VarTabValueBlock_Generic {
public:
    H head;
    std::vector<VarTabValueEntry> entries;
    // Reads the table at the reader's position.
    void Read(mivo::io::ZORBlockedReader& r);
};

// String tables (0x02 plain, 0x0E extended).
template <class H>
class VarTabStringBlock_Generic {
public:
    H head;
    std::vector<StringTabEntry> entries;
    void Read(mivo::io::ZORBlockedReader& r);
};

// Typed tables of vector-valued variables (0x11 to 0x13 plain, 0x21 to 0x23 extended), T = int, double,
// std::string.
template <class H, class T>
class TypedVarTabValueBlock_Generic {
public:
    H head;
    std::vector<TypedVarTabEntry<T>> entries;
    void Read(mivo::io::ZORBlockedReader& r);
};

typedef VarTabValueBlock_Generic<_VAR_TAB_HEADER> VarTabValueBlock;
typedef VarTabValueBlock_Generic<_VAR_TAB_HEADER_EXTENDED> VarTabValueBlockExtended;
typedef VarTabStringBlock_Generic<_STRING_TAB_HEADER> VarTabStringBlock;
typedef VarTabStringBlock_Generic<_STRING_TAB_HEADER_EXTENDED> VarTabStringBlockExtended;
typedef TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, int> TypedVarTabIntBlock;
typedef TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, double> TypedVarTabDoubleBlock;
typedef TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, std::string> TypedVarTabStringBlock;
typedef TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, int> TypedVarTabIntBlockExtended;
typedef TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, double> TypedVarTabDoubleBlockExtended;
typedef TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, std::string>
    TypedVarTabStringBlockExtended;

extern template class VarTabValueBlock_Generic<_VAR_TAB_HEADER>;
extern template class VarTabValueBlock_Generic<_VAR_TAB_HEADER_EXTENDED>;
extern template class VarTabStringBlock_Generic<_STRING_TAB_HEADER>;
extern template class VarTabStringBlock_Generic<_STRING_TAB_HEADER_EXTENDED>;
extern template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, int>;
extern template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, double>;
extern template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, std::string>;
extern template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, int>;
extern template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, double>;
extern template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, std::string>;

}}} // namespace MIVO::io::ZOR
