// Tests of the path rules, the blocked reader's walk and reads in each of its accesses,
// header verification and the sub-block directory.
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/ConditionBlocks.h"
#include "io/vanteq/zorlib/CZORUtil.h"
#include "io/vanteq/zorlib/SubBlockDirectory.h"
#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;
using namespace MIVO::io::ZOR;
using mivo::io::VanteqFileFormatError;
using mivo::io::VanteqFileNotFoundError;
using mivo::io::ZORBlockedReader;
using mivo::test::TempDir;
using ::testing::HasSubstr;

namespace {

// Writes the lowest byte first, so le(0x2001, 2) gives the bytes 01 20.
std::string le(uint64_t v, int width) {
    std::string s;
    for (int i = 0; i < width; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}
// Builds a well-formed block: 4 bytes of size, 2 of type, 2 of version, then the body. The size
// includes this 8-byte header, so "abcd" makes a block of size 12.
std::string block(uint16_t type, const std::string& body, uint16_t version = 0xBFA0) {
    return le(8 + body.size(), 4) + le(type, 2) + le(version, 2) + body;
}
// Writes a header alone with a size of the caller's choosing. The caller appends as many body
// bytes as the case needs, which allows sizes that are wrong or not backed by the file.
std::string blockOfSize(uint32_t size, uint16_t type) { return le(size, 4) + le(type, 2) + le(0xBFA0, 2); }
// A container entry has 0 in the usual size field and its real length in 4 more bytes after the
// version. That length includes the 12-byte head, so a body of 36 gives 48.
std::string entry(const std::string& body) { return le(0, 4) + le(0x5001, 2) + le(0xBFA0, 2) + le(12 + body.size(), 4) + body; }
std::string endOfContainer() { return block(0x5003, ""); }

typedef ZORBlockedReader::Access Access;
const Access ACCESSES[] = {Access::mapped, Access::sequential, Access::sparse};

const char* nameOf(Access a) {
    return a == Access::mapped ? "mapped" : a == Access::sequential ? "sequential" : "sparse";
}

// The sizes nextResource returns until the end of the walk.
std::vector<uint64_t> walk(const fs::path& p, Access access = Access::mapped) {
    ZORBlockedReader r(p, access);
    std::vector<uint64_t> sizes;
    // A size of 0 marks the end of the walk. Each nextResource has to be followed by advance,
    // which moves on to the next resource.
    for (uint64_t n = r.nextResource(); n != 0; n = r.nextResource()) {
        sizes.push_back(n);
        r.advance();
    }
    return sizes;
}

// Returns the text of the E that f throws, or "<no error>" if it returns. Other exception types
// pass through and fail the test.
template <class E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(ZorPathTest, DirectoryGetsMainFileNameAppended) {
    TempDir dir;
    mivo::test::writeFile(dir / "analysis.zor", "");
    EXPECT_EQ(mivo::io::checkAndGetZorPath(dir.path()), dir / "analysis.zor");
}

TEST(ZorPathTest, RegularFileOfAnyNameIsTheMainFile) {
    TempDir dir;
    mivo::test::writeFile(dir / "other.bin", "");
    EXPECT_EQ(mivo::io::checkAndGetZorPath(dir / "other.bin"), dir / "other.bin");
}

TEST(ZorPathTest, MissingPathsAndNonRegularFilesGiveTheirTexts) {
    TempDir dir;
    fs::create_directory(dir / "empty");
    fs::create_directory(dir / "nested");
    // A directory under the name of the main file: the path exists but is not a regular file,
    // which has a message of its own.
    fs::create_directory(dir / "nested" / "analysis.zor");
    // A missing path is named as given. When a directory was given, the message names the
    // analysis.zor looked for inside it.
    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {dir / "missing", "Specified ZOR path '" + (dir / "missing").string() + "' doesn't exist."},
        {dir / "empty", "Specified ZOR file '" + (dir / "empty" / "analysis.zor").string() + "' doesn't exist."},
        {dir / "nested", "'" + (dir / "nested" / "analysis.zor").string() +
                             "' is not a regular file (expecting name of analysis.zor)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf<VanteqFileNotFoundError>([&] { ZORBlockedReader r(c.path); }), c.message) << c.path;
}

// The message prints both pairs even when one of them matches: 0x3001 is 12289, 0x3002 is 12290,
// 0xBFA0 is 49056 and 0xBFA1 is 49057.
TEST(ZorBlockVerifyTest, WrongVersionOrTypeNamesBothValuesInDecimal) {
    _RESOURCE_HEADER h;
    h.type = 0x3001;
    h.version = 0xBFA1;
    EXPECT_EQ(messageOf<VanteqFileFormatError>([&] { CZORUtil::BlockVerify(h, ANALYSIS_HEADER, 0, 0xBFA0); }),
              "ZOR: expected resource type: 12289, got: 12289 current offset: 0; expected version: 49056, got: 49057");
    h.version = 0xBFA0;
    h.type = 0x3002;
    EXPECT_EQ(messageOf<VanteqFileFormatError>([&] { CZORUtil::BlockVerify(h, ANALYSIS_HEADER, 96, 0xBFA0); }),
              "ZOR: expected resource type: 12289, got: 12290 current offset: 96; expected version: 49056, got: 49056");
    EXPECT_NO_THROW(CZORUtil::BlockVerify(h, RESTYPE_VAR_TAB_DESC, 0, 0xBFA0));
}

TEST(ZorWalkTest, EndsAtEndOfContainerAndAtExactEndOfFile) {
    TempDir dir;
    // The block after the end marker must not be reported. The entry counts as 24, its length of
    // 48 less 24, while a block counts with its full size, here 12.
    mivo::test::writeFile(dir / "a", block(0x7001, "abcd") + entry(std::string(36, 'x')) + endOfContainer() +
                                         block(0x7001, ""));
    // No end marker here: the blocks of 20 and 10 bytes fill the file exactly, and reaching its
    // end between two blocks is a normal end.
    mivo::test::writeFile(dir / "b", block(0x2001, std::string(12, '\0')) + block(0x1001, "xy"));
    for (Access access : ACCESSES) {
        EXPECT_EQ(walk(dir / "a", access), (std::vector<uint64_t>{12, 24})) << nameOf(access);
        EXPECT_EQ(walk(dir / "b", access), (std::vector<uint64_t>{20, 10})) << nameOf(access);
    }
}

TEST(ZorWalkTest, BlockStepLeavesStreamAtBlockStartAndEntryStepAtEntryBody) {
    TempDir dir;
    mivo::test::writeFile(dir / "a", block(0x7001, "abcd") + entry(std::string(36, 'x')));
    ZORBlockedReader r(dir / "a");
    EXPECT_EQ(r.nextResource(), 12u);
    // A block is left unread with the reader at its header, so that a parser can read the header
    // itself.
    EXPECT_EQ(r.tell(), 0u);
    r.advance();
    EXPECT_EQ(r.nextResource(), 24u);
    // The entry starts at 12 and the reader stands after its 12-byte head, at 24. The entry ends
    // at 60, so the 24 bytes reported from here end 12 bytes before entryEnd.
    EXPECT_EQ(r.tell(), 12u + 12u);
    EXPECT_EQ(r.entryEnd(), 12u + 48u);
}

TEST(ZorWalkTest, FileCutInsideHeaderIsTheReadError) {
    TempDir dir;
    // Three bytes of an 8-byte header remain. This must not pass for the normal end of the file.
    mivo::test::writeFile(dir / "a", block(0x7001, "") + std::string("\x10\x00\x00", 3));
    for (Access access : ACCESSES)
        EXPECT_EQ(messageOf<VanteqFileFormatError>([&] { walk(dir / "a", access); }), "Error reading ZOR files.")
            << nameOf(access);
}

TEST(ZorWalkTest, EntryWithoutDataIsSkippedWithAWarningAndTheWalkGoesOn) {
    TempDir dir;
    // A body of 12 makes an entry length of 24, which leaves a size of 0. Returning that would
    // look like the end of the walk, so nextResource has to step over the entry itself and go on
    // to the next one.
    mivo::test::writeFile(dir / "a", entry(std::string(12, '\0')) + entry(std::string(36, 'x')) + endOfContainer());
    ::testing::internal::CaptureStderr();
    const std::vector<uint64_t> sizes = walk(dir / "a");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sizes, (std::vector<uint64_t>{24}));
    EXPECT_THAT(log, HasSubstr("[WARN ] mivo.io.vanteq.zorblockedreader: "
                               "ZOR: skipping container entry without data at offset 0."));
}

// Damaged sizes must end the walk with an error in each access, neither looping on the spot nor
// ending quietly. Entry size 23 is one below the 24 that the test above still accepts as an entry
// without data.
TEST(ZorWalkTest, SizesThatCannotAdvanceOrLeaveTheFileAreFormatErrors) {
    // An entry below its head and a block or entry the file does not back are the plain read
    // error; a block size that would never advance the walk names itself.
    const struct {
        const char* name;
        std::string bytes;
        std::string detail;  // empty: exactly the read error
    } cases[] = {
        {"block size 0", block(0x7001, "") + blockOfSize(0, 0x2001), "size 0, below its 8-byte header"},
        {"block size 7", blockOfSize(7, 0x2001) + "x", "size 7, below its 8-byte header"},
        {"block beyond file", blockOfSize(100, 0x2001), ""},
        {"entry size 0", le(0, 4) + le(0x5001, 2) + le(0xBFA0, 2) + le(0, 4), ""},
        {"entry size 23", le(0, 4) + le(0x5001, 2) + le(0xBFA0, 2) + le(23, 4) + std::string(11, '\0'), ""},
        {"entry beyond file", le(0, 4) + le(0x5001, 2) + le(0xBFA0, 2) + le(4000, 4) + std::string(12, '\0'), ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        mivo::test::writeFile(dir / "a", c.bytes);
        for (Access access : ACCESSES) {
            const std::string message = messageOf<VanteqFileFormatError>([&] { walk(dir / "a", access); });
            if (c.detail.empty()) {
                // Compared in full, so a detail added to the plain read error would fail here.
                EXPECT_EQ(message, "Error reading ZOR files.") << c.name << ", " << nameOf(access);
            } else {
                EXPECT_THAT(message, HasSubstr("Error reading ZOR files.")) << c.name << ", " << nameOf(access);
                EXPECT_THAT(message, HasSubstr(c.detail)) << c.name << ", " << nameOf(access);
            }
        }
    }
}

TEST(ZorReaderTest, BlockCutByTheEndOfTheFileIsThePlainReadError) {
    // A parser opening a block whose size runs past the end of the file: the file is truncated.
    TempDir dir;
    // The header claims 100 bytes and 38 are there, header included. The parser is called without
    // a walk before it, so it has to notice the cut itself.
    mivo::test::writeFile(dir / "a", blockOfSize(100, 0x2001) + std::string(30, '\0'));
    ZORBlockedReader r(dir / "a");
    EXPECT_EQ(messageOf<VanteqFileFormatError>([&] { MIVO::io::ZOR::SegmentConditionBlock().Read(r); }),
              "Error reading ZOR files.");
}

TEST(ZorReaderTest, ReadsAndSeeksStayWithinTheFile) {
    TempDir dir;
    mivo::test::writeFile(dir / "a", "0123456789");
    ZORBlockedReader r(dir / "a");
    char buf[4];
    r.seek(6);
    r.read(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    // The read ended at 10, the end of the file, so three back is 7.
    r.skip(-3);
    EXPECT_EQ(r.tell(), 7u);
    // Four bytes from 7 would end at 11 in a file of 10.
    EXPECT_THROW(r.read(buf, 4), VanteqFileFormatError);
    EXPECT_THROW(r.seek(11), VanteqFileFormatError);
    // Eight back from 7 would land before the start of the file.
    EXPECT_THROW(r.skip(-8), VanteqFileFormatError);
}

TEST(ZorReaderTest, ReadsAcrossTheReadWindowGiveTheFileBytes) {
    TempDir dir;
    std::string bytes(200 * 1024, '\0');
    // Multiples of 7 alone would repeat every 256 bytes. The added i / 251 shifts the pattern
    // along the file, so bytes taken from a wrong place are unlikely to match.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    mivo::test::writeFile(dir / "a", bytes);
    // Forward within a window, across its end, backwards before it, and reads larger than a window.
    const std::pair<uint64_t, uint64_t> reads[] = {{0, 8},          {8, 100},      {65530, 20}, {100, 4},
                                                   {70000, 100000}, {65536, 65536}, {204792, 8}, {3, 1}};
    for (Access access : ACCESSES) {
        ZORBlockedReader r(dir / "a", access);
        // One reader serves the whole list, so each read meets the window left by the one before.
        // The read of 20 at 65530 crosses 65536, and the 8 at 204792 end exactly at the end of the
        // file.
        for (const auto& read : reads) {
            std::string got(read.second, '\0');
            r.seek(read.first);
            r.read(&got[0], read.second);
            EXPECT_EQ(got, bytes.substr(read.first, read.second))
                << read.first << "+" << read.second << ", " << nameOf(access);
            EXPECT_EQ(r.tell(), read.first + read.second);
        }
    }
}

TEST(ZorReaderTest, OnlyMappedAccessMapsTheFile) {
    TempDir dir;
    mivo::test::writeFile(dir / "a", block(0x7001, "abcd"));
    for (Access access : ACCESSES) {
        ZORBlockedReader r(dir / "a", access);
        EXPECT_EQ(r.mapped(), access == Access::mapped) << nameOf(access);
        // Without a mapping, view returns null, so callers in the other accesses have to use read.
        EXPECT_EQ(r.view(0, 4) != nullptr, access == Access::mapped) << nameOf(access);
    }
}

TEST(ZorReaderTest, SparseWalkPastLargeBlocksFetchesOnlyThePagesOfHeadsAndParsedBlocks) {
    // Twenty conditions, which the walker parses, each followed by a block of 300 KB that it passes over.
    constexpr uint64_t page = 4096;
    constexpr uint32_t large = 300 * 1024;
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 20; ++i)
        bytes += block(0x2002, std::string(200, 'c')) + blockOfSize(large, 0x1001) + std::string(large - 8, 's');
    mivo::test::writeFile(dir / "a", bytes);
    for (Access access : {Access::sequential, Access::sparse}) {
        ZORBlockedReader r(dir / "a", access);
        int conditions = 0;
        for (uint64_t n = r.nextResource(); n != 0; n = r.nextResource()) {
            // 208 is the 8-byte header and the 200 bytes of a condition, which tells it apart from
            // the large blocks.
            if (n == 208) {
                std::string condition(208, '\0');
                // The reader still stands at the block start, so the header comes along and the
                // comparison skips its 8 bytes.
                r.read(&condition[0], condition.size());
                EXPECT_EQ(condition.substr(8), std::string(200, 'c'));
                ++conditions;
            }
            // Has to reach the next block whether the current one was read to its end or not
            // touched at all.
            r.advance();
        }
        EXPECT_EQ(conditions, 20);
        // At most two pages per condition and head that follows it; a sequential walk reads a window at each.
        if (access == Access::sparse) {
            // 40 pages are 163840 bytes, out of a file of about 6 MB.
            EXPECT_LE(r.bytesFetched(), 20 * 2 * page);
        } else {
            // At least 64 KB for each of the twenty conditions, 1310720 bytes in all. This lower
            // bound shows that the two accesses really differ.
            EXPECT_GE(r.bytesFetched(), 20 * 64 * 1024u);
        }
    }
}

TEST(ZorSubBlockDirectoryTest, FindTakesTheFirstOfATypeOnceAndFindAllTakesThemInFileOrder) {
    TempDir dir;
    // The sizes are 9, 8, 10 and 8, so the sub-blocks start at 0, 9, 17 and 27.
    const std::string subs = block(0x06, "a") + block(0x01, "") + block(0x06, "bb") + block(0x03, "");
    mivo::test::writeFile(dir / "a", subs);
    ZORBlockedReader r(dir / "a");
    SubBlockDirectory d;
    readSubBlockDirectory(d, 0, subs.size(), r);
    uint64_t offset = 0;
    EXPECT_TRUE(findSubBlock(d, offset, 0x01));
    EXPECT_EQ(offset, 9u);
    // Finding a sub-block uses it up, so a second search for the same type fails.
    EXPECT_FALSE(findSubBlock(d, offset, 0x01));
    std::vector<uint64_t> offsets;
    findSubBlocks(d, offsets, 0x06);
    EXPECT_EQ(offsets, (std::vector<uint64_t>{0, 17}));
    // findSubBlocks has taken both sub-blocks of type 6, so none is left for a single search,
    // while type 3 can still be found.
    EXPECT_FALSE(findSubBlock(d, offset, 0x06));
    EXPECT_TRUE(findSubBlock(d, offset, 0x03));
    EXPECT_EQ(offset, 27u);
}

// Each directory starts with a good sub-block of 8 bytes, so the damage sits at offset 8. In the
// second case a size of 12 would end at 20: the file has those bytes, but the enclosing block ends
// at 16, and that is the limit that counts.
TEST(ZorSubBlockDirectoryTest, SubBlocksMustAdvanceAndFitTheirBlock) {
    const struct {
        const char* name;
        std::string bytes;
        uint64_t end;
        std::string detail;
    } cases[] = {
        {"size 0", block(0x01, "") + blockOfSize(0, 0x02), 16, "Sub-block of type 2 at offset 8 has size 0"},
        {"beyond block", block(0x01, "") + blockOfSize(12, 0x02) + "abcd", 16, "size 12, beyond its block ending at 16"},
        {"partial header", block(0x01, "") + "abc", 11, "needs 8 bytes, only 3 left"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        mivo::test::writeFile(dir / "a", c.bytes);
        ZORBlockedReader r(dir / "a");
        SubBlockDirectory d;
        EXPECT_THAT(messageOf<VanteqFileFormatError>([&] { readSubBlockDirectory(d, 0, c.end, r); }),
                    HasSubstr(c.detail))
            << c.name;
    }
}
