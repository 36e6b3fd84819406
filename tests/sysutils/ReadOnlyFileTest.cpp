// Positional reads: exactly the bytes asked for, failure for bytes the file does not hold,
// and a file that cannot be opened.
#include "sysutils/ReadOnlyFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using mivo::sys::ReadOnlyFile;

namespace {

TEST(ReadOnlyFileTest, ReadsExactlyTheBytesTheFileHoldsAtAnOffset) {
    mivo::test::TempDir dir;
    mivo::test::writeFile(dir / "f", "0123456789");
    const ReadOnlyFile file(dir / "f");
    ASSERT_TRUE(file.isOpen());
    uint64_t size = 0;
    ASSERT_TRUE(file.size(size));
    EXPECT_EQ(size, 10u);
    // The file holds ten bytes. Reading none at offset 10 succeeds, while five bytes from offset 6
    // would need an eleventh, so the read fails instead of returning the four available. The last
    // offset still fits a signed 64-bit file position but lies far past the end.
    const struct {
        uint64_t offset, n;
        bool ok;
    } cases[] = {{0, 10, true}, {6, 4, true}, {9, 1, true}, {10, 0, true}, {6, 5, false}, {10, 1, false},
                 {1ull << 62, 1, false}};
    for (const auto& c : cases) {
        std::string got(c.n, '\0');
        EXPECT_EQ(file.readAt(c.offset, &got[0], c.n), c.ok) << c.offset << "+" << c.n;
        // Failed reads leave no content to compare, and substr would throw for the offset far
        // beyond the text.
        if (c.ok) {
            EXPECT_EQ(got, std::string("0123456789").substr(c.offset, c.n));
        }
    }
}

// Opening does not throw; the failure shows in isOpen, and later calls return false.
TEST(ReadOnlyFileTest, MissingFileIsNotOpenAndReadsNothing) {
    mivo::test::TempDir dir;
    const ReadOnlyFile file(dir / "missing");
    EXPECT_FALSE(file.isOpen());
    uint64_t size = 0;
    EXPECT_FALSE(file.size(size));
    char c;
    EXPECT_FALSE(file.readAt(0, &c, 1));
}

} // namespace
