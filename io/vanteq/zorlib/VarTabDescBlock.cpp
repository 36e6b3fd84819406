// Parser of the variable description catalogue.
#include "io/vanteq/zorlib/VarTabDescBlock.h"

#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

namespace MIVO { namespace io { namespace ZOR {

namespace {
// Reads the catalogue head, moves to the first description and lets each entry read itself from
// the shared catalogue cursor. An entry leaves that cursor at its own declared end, which is where
// the next one starts, so entries must be read in file order.
constexpr uint64_t CATALOGUE_HEAD_SIZE = 12;
constexpr uint64_t DESC_ENTRY_HEAD_SIZE = 20;
}

void VarTabDescEntryBlock::Read(BlockCursor& catalogue) {
    const uint64_t entryStart = catalogue.pos();
    catalogue.requireRoom(1, DESC_ENTRY_HEAD_SIZE, "Variable description entry head");
    // The entry's size is not known yet, so a first window covers just the fixed head; once the
    // size is read and checked, a second one spans the whole entry with its texts.
    BlockCursor entry = catalogue.window(entryStart - catalogue.begin(), DESC_ENTRY_HEAD_SIZE,
                                         "Variable description entry head");
    entrySize = entry.u16("Variable description entry head");
    if (entrySize < DESC_ENTRY_HEAD_SIZE) catalogue.fail("Variable description entry size", entrySize, entryStart);
    entry = catalogue.window(entryStart - catalogue.begin(), entrySize, "Variable description entry size");
    // Steps over the size field already read through the first window.
    entry.seek(2, "Variable description entry head");
    variableIndex = entry.u16("Variable description entry head");
    typeCode = entry.u8("Variable description entry head");
    // This byte and the one after vectorFlag are read and dropped to keep the following fields in
    // place.
    entry.u8("Variable description entry head");
    vectorFlag = entry.u8("Variable description entry head");
    entry.u8("Variable description entry head");
    std::vector<uint64_t> offsets(6);
    // The six 16-bit offsets complete the head: 8 bytes before them and 12 of their own make 20.
    for (size_t i = 0; i < 6; ++i) offsets[i] = textOffsets[i] = entry.u16("Variable description entry head");
    const std::vector<std::string> texts =
        readOffsetListTexts(entry, offsets, entrySize, "Variable description text");
    permanentName = texts[0];
    displayGroupName = texts[1];
    displayName = texts[2];
    displayValueText = texts[3];
    displayFormat = texts[4];
    displayDimension = texts[5];
    catalogue.seek(entryStart - catalogue.begin() + entrySize, "Variable description entry size");
}

void VarTabDescBlock::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = BlockCursor::openBlock(r, header, CATALOGUE_HEAD_SIZE, "Variable description block",
                                           RESTYPE_VAR_TAB_DESC);
    entryOffset = c.u16("Variable description head");
    entryCount = c.u16("Variable description head");
    // Done even for a count of 0, so an empty catalogue also has its entry offset checked, unlike
    // an empty variable table.
    c.seek(entryOffset, "Variable description entry offset");
    c.requireRoom(entryCount, DESC_ENTRY_HEAD_SIZE, "Variable description entry count");
    entries.clear();
    entries.resize(entryCount);
    for (auto& e : entries) e.Read(c);
}

}}} // namespace MIVO::io::ZOR
