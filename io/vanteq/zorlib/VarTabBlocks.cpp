// Parsers of the variable tables. Counts and entry sizes come from the file and
// are checked against the table block before anything is allocated for them.
#include "io/vanteq/zorlib/VarTabBlocks.h"

#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/CZORUtil.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <cstring>

namespace MIVO { namespace io { namespace ZOR {

namespace {

// Reads variable tables in two steps: readTableHead opens the block as the resource type that
// TableType gives for its class and returns a cursor over it, then readEntries fills the entry
// vector from the head's data offset. Value entries have a fixed size; string and typed entries
// carry their own, so enterSizedEntry gives each a window of its own and moves the table cursor
// on. The reading functions for entries are also callable on their own with a cursor, offset and
// count.
constexpr uint64_t VALUE_ENTRY_SIZE = 10;
constexpr uint64_t ENTRY_HEAD_SIZE = 8;

// Little-endian: the bytes 0x34 0x12 give 0x1234.
uint16_t u16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The pointer serves only to pick the overload by head type. The string and typed heads convert to
// their nearest base, so an extended one gets 20 and not 16.
constexpr uint64_t headSize(const _VAR_TAB_HEADER*) { return 16; }
constexpr uint64_t headSize(const _VAR_TAB_HEADER_EXTENDED*) { return 20; }

// Plain heads end after the count, so nothing is read for them; the overload for extended heads
// takes the four key bytes in stored order.
void readKey(BlockCursor&, _VAR_TAB_HEADER&) {}
void readKey(BlockCursor& c, _VAR_TAB_HEADER_EXTENDED& h) {
    h.polarity = c.u8("table key");
    h.acquisitionMode = c.u8("table key");
    h.msLevel = c.u8("table key");
    h.scanMode = c.u8("table key");
}

// The primary template has no definition, so a table class without a specialization fails to
// compile instead of being opened with a wrong type.
template <class Block> struct TableType;
template <> struct TableType<VarTabValueBlock> { static constexpr int value = RESTYPE_VAR_TAB; };
template <> struct TableType<VarTabValueBlockExtended> { static constexpr int value = RESTYPE_VAR_TAB_EXTENDED; };
template <> struct TableType<VarTabStringBlock> { static constexpr int value = RESTYPE_STRING_TAB; };
template <> struct TableType<VarTabStringBlockExtended> {
    static constexpr int value = RESTYPE_STRING_TAB_EXTENDED;
};
template <> struct TableType<TypedVarTabIntBlock> { static constexpr int value = RESTYPE_TYPED_INT_TAB; };
template <> struct TableType<TypedVarTabDoubleBlock> { static constexpr int value = RESTYPE_TYPED_DOUBLE_TAB; };
template <> struct TableType<TypedVarTabStringBlock> { static constexpr int value = RESTYPE_TYPED_STRING_TAB; };
template <> struct TableType<TypedVarTabIntBlockExtended> {
    static constexpr int value = RESTYPE_TYPED_INT_TAB_EXTENDED;
};
template <> struct TableType<TypedVarTabDoubleBlockExtended> {
    static constexpr int value = RESTYPE_TYPED_DOUBLE_TAB_EXTENDED;
};
template <> struct TableType<TypedVarTabStringBlockExtended> {
    static constexpr int value = RESTYPE_TYPED_STRING_TAB_EXTENDED;
};

// The fields are read in stored order, and the key must come last because it follows the count.
// The returned cursor still spans the whole block, so the caller can seek to the data offset.
template <class H>
BlockCursor readTableHead(mivo::io::ZORBlockedReader& r, H& head, int type) {
    BlockCursor c = BlockCursor::openBlock(r, head.header, headSize(&head), "Variable table", type);
    head.dataOffset = c.u32("table data offset");
    head.count = c.u32("table count");
    readKey(c, head);
    return c;
}

// Reads count entries from dataOffset, each by readOne; before anything is allocated, makes sure count
// entries of at least minEntrySize bytes can fit in the table.
template <class Entry, class ReadOne>
void readEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count, uint64_t minEntrySize,
                 std::vector<Entry>& entries, ReadOne readOne) {
    // Clearing first makes resize build every entry anew. The text reader relies on this: it can
    // return early and must not leave values of an earlier table behind.
    entries.clear();
    // An empty table returns before its data offset is looked at, so that offset may hold
    // anything.
    if (count == 0) return;
    table.seek(dataOffset, "Table data offset");
    table.requireRoom(count, minEntrySize, "Table entry count");
    entries.resize(count);
    for (auto& e : entries) readOne(e);
}

// The entry at the cursor: its 8-byte head, checked to lie within the table; returns the entry's window,
// standing after the head, and moves the table cursor past the entry.
BlockCursor enterSizedEntry(BlockCursor& table, uint8_t (&stored)[8], uint16_t& entrySize) {
    const uint64_t entryStart = table.pos();
    table.read(stored, ENTRY_HEAD_SIZE, "Table entry head");
    entrySize = u16At(stored);
    // The stored size counts the 8-byte head, so 8 is the smallest valid size and means an entry
    // without data.
    if (entrySize < ENTRY_HEAD_SIZE) table.fail("Table entry size", entrySize, entryStart);
    // Positions are absolute while window and seek take offsets from the table's begin. For a
    // table at 1000 and an entry of 24 bytes at 1040, the window starts at 40 and the table cursor
    // moves on to 64.
    BlockCursor entry = table.window(entryStart - table.begin(), entrySize, "Table entry size");
    entry.seek(ENTRY_HEAD_SIZE, "Table entry head");
    // The next entry is found by the declared size, not by how much the caller reads, so unread
    // bytes at an entry's end do not shift the entries after it.
    table.seek(entryStart - table.begin() + entrySize, "Table entry size");
    return entry;
}

// One body serves int and double: get is the BlockCursor method that reads a single element, and
// sizeof(T) must match the bytes it consumes.
template <class T>
void readNumericEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                        std::vector<TypedVarTabEntry<T>>& entries, T (BlockCursor::*get)(const char*)) {
    readEntries(table, dataOffset, count, ENTRY_HEAD_SIZE, entries, [&](TypedVarTabEntry<T>& e) {
        BlockCursor entry = enterSizedEntry(table, e.stored, e.entrySize);
        e.variableIndex = u16At(e.stored + 2);
        e.valueCount = u16At(e.stored + 4);
        // Checked before the values are allocated. An entry of 24 bytes has 16 after its head,
        // room for four ints or two doubles; a smaller count leaves the rest unread.
        entry.requireRoom(e.valueCount, sizeof(T), "Typed entry value count");
        e.values.resize(e.valueCount);
        for (auto& v : e.values) v = (entry.*get)("Typed entry value");
    });
}

} // namespace

uint16_t VarTabValueEntry::variableIndex() const { return u16At(stored); }

// Builds the number from the highest byte down, so the result does not depend on the host's byte
// order: FE FF FF FF from stored[2] on gives -2.
int32_t VarTabValueEntry::intValue() const {
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | stored[2 + i];
    return static_cast<int32_t>(bits);
}

// Assembles all eight value bytes the same way and copies the bit pattern into a double. The entry
// does not record which of the two readings applies; the caller has to know the variable's type.
double VarTabValueEntry::doubleValue() const {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | stored[2 + i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void readVarTabValueEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                            std::vector<VarTabValueEntry>& entries) {
    // These entries have no size field and lie back to back, so each read leaves the cursor at the
    // next one.
    readEntries(table, dataOffset, count, VALUE_ENTRY_SIZE, entries,
                [&](VarTabValueEntry& e) { table.read(e.stored, VALUE_ENTRY_SIZE, "Value table entry"); });
}

void readStringTabEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                          std::vector<StringTabEntry>& entries) {
    readEntries(table, dataOffset, count, ENTRY_HEAD_SIZE, entries, [&](StringTabEntry& e) {
        BlockCursor entry = enterSizedEntry(table, e.stored, e.entrySize);
        e.variableIndex = u16At(e.stored + 2);
        e.length = u16At(e.stored + 4);
        // Read through the entry's window, because the table cursor already stands at the next
        // entry.
        e.text = entry.text(e.length, "String entry text length");
    });
}

void readTypedIntEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                         std::vector<TypedVarTabEntry<int>>& entries) {
    readNumericEntries<int>(table, dataOffset, count, entries, &BlockCursor::i32);
}

void readTypedDoubleEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                            std::vector<TypedVarTabEntry<double>>& entries) {
    readNumericEntries<double>(table, dataOffset, count, entries, &BlockCursor::f64);
}

void readTypedStringEntries(BlockCursor& table, uint32_t dataOffset, uint32_t count,
                            std::vector<TypedVarTabEntry<std::string>>& entries) {
    // Text values have no fixed size, so everything after the head is read and then split at zero
    // bytes into the stored number of pieces.
    readEntries(table, dataOffset, count, ENTRY_HEAD_SIZE, entries, [&](TypedVarTabEntry<std::string>& e) {
        BlockCursor entry = enterSizedEntry(table, e.stored, e.entrySize);
        e.variableIndex = u16At(e.stored + 2);
        e.valueCount = u16At(e.stored + 4);
        const std::vector<uint8_t> bytes = entry.bytes(entry.remaining(), "Typed string entry");
        // Leaves only this entry's reader: the entry stays in the table with its index and count
        // but without values.
        if (bytes.empty() || e.valueCount == 0) return;
        splitStringValues(e.values, bytes, '\0', e.valueCount);
        // After a mismatch valueCount keeps the stored number while values is empty, so loops over
        // the values must go by values.size().
        if (e.values.size() != e.valueCount) e.values.clear();
    });
}

template <class H>
void VarTabValueBlock_Generic<H>::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = readTableHead(r, head, TableType<VarTabValueBlock_Generic<H>>::value);
    readVarTabValueEntries(c, head.dataOffset, head.count, entries);
}

template <class H>
void VarTabStringBlock_Generic<H>::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = readTableHead(r, head, TableType<VarTabStringBlock_Generic<H>>::value);
    readStringTabEntries(c, head.dataOffset, head.count, entries);
}

namespace {
// These overloads pick the reader by the element type of the entry vector and take either kind of
// head through its base, which lets the typed Read below be a single template.
void readTypedEntries(BlockCursor& c, const _VAR_TAB_HEADER& h, std::vector<TypedVarTabEntry<int>>& e) {
    readTypedIntEntries(c, h.dataOffset, h.count, e);
}
void readTypedEntries(BlockCursor& c, const _VAR_TAB_HEADER& h, std::vector<TypedVarTabEntry<double>>& e) {
    readTypedDoubleEntries(c, h.dataOffset, h.count, e);
}
void readTypedEntries(BlockCursor& c, const _VAR_TAB_HEADER& h,
                      std::vector<TypedVarTabEntry<std::string>>& e) {
    readTypedStringEntries(c, h.dataOffset, h.count, e);
}
} // namespace

template <class H, class T>
void TypedVarTabValueBlock_Generic<H, T>::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = readTableHead(r, head, TableType<TypedVarTabValueBlock_Generic<H, T>>::value);
    readTypedEntries(c, head, entries);
}

// The template bodies live here, and the header declares these instantiations extern. A new
// combination of head and element type needs a line here, one in the header and a TableType
// specialization.
template class VarTabValueBlock_Generic<_VAR_TAB_HEADER>;
template class VarTabValueBlock_Generic<_VAR_TAB_HEADER_EXTENDED>;
template class VarTabStringBlock_Generic<_STRING_TAB_HEADER>;
template class VarTabStringBlock_Generic<_STRING_TAB_HEADER_EXTENDED>;
template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, int>;
template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, double>;
template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER, std::string>;
template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, int>;
template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, double>;
template class TypedVarTabValueBlock_Generic<_TYPED_VAR_TAB_HEADER_EXTENDED, std::string>;

}}} // namespace MIVO::io::ZOR
