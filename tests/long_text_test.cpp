// A NUL-terminated text longer than INT_MAX bytes handed to the one-call check is refused with
// std::length_error before it is copied. The text is INT_MAX + 1 blanks made of one block of a
// memory file mapped again and again, so that it costs a megabyte of memory. Where size_t has 32
// bits no such text can exist: the compilers support no object beyond PTRDIFF_MAX (INT_MAX
// there) bytes, and g++ takes strlen's result to be below it.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__)
// INT_MAX + 1 blanks and then a NUL, read-only; Data() is null when the address space or the
// memory file could not be had.
class BlanksPastIntMax {
public:
    BlanksPastIntMax() {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t blanks = static_cast<std::size_t>(INT_MAX) + 1;
        if (blanks % g_Block != 0 || g_Block % page != 0) {
            return;
        }
        m_Size = blanks + page;
        void* base =
            mmap(nullptr, m_Size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) {
            return;
        }
        m_pBase = static_cast<char*>(base);
        const int fd = memfd_create("cexpr-blanks", 0);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(g_Block)) != 0 || !FillBlanks(fd)) {
            Close(fd);
            return;
        }
        bool mapped = true;
        for (std::size_t at = 0; mapped && at < blanks; at += g_Block) {
            mapped =
                mmap(m_pBase + at, g_Block, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
        }
        Close(fd);
        // The last page stays an anonymous one, read as zeros: the terminating NUL.
        if (mapped && mprotect(m_pBase + blanks, page, PROT_READ) == 0) {
            m_pText = m_pBase;
        }
    }
    ~BlanksPastIntMax() {
        if (m_pBase != nullptr) {
            munmap(m_pBase, m_Size);
        }
    }
    BlanksPastIntMax(const BlanksPastIntMax&) = delete;
    BlanksPastIntMax& operator=(const BlanksPastIntMax&) = delete;

    const char* Data() const { return m_pText; }

private:
    static constexpr std::size_t g_Block = std::size_t{1} << 20;

    static bool FillBlanks(int fd) {
        void* block = mmap(nullptr, g_Block, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (block == MAP_FAILED) {
            return false;
        }
        std::memset(block, ' ', g_Block);
        munmap(block, g_Block);
        return true;
    }
    static void Close(int fd) {
        if (fd >= 0) {
            close(fd);
        }
    }

    char* m_pBase = nullptr;
    std::size_t m_Size = 0;
    const char* m_pText = nullptr;
};
#endif

TEST(ExpressionCheck, TextLongerThanIntMaxIsRefused) {
#if defined(__linux__)
    if (static_cast<std::size_t>(INT_MAX) >= static_cast<std::size_t>(PTRDIFF_MAX)) {
        GTEST_SKIP() << "no object can be longer than INT_MAX bytes here";
    }
    const BlanksPastIntMax text;
    if (text.Data() == nullptr) {
        GTEST_SKIP() << "no room to map a text of INT_MAX + 1 bytes";
    }
    ASSERT_EQ(text.Data()[INT_MAX], ' ');
    ASSERT_EQ(text.Data()[static_cast<std::size_t>(INT_MAX) + 1], '\0');
    EXPECT_THROW(C_Expr_ExpressionCheck(text.Data()), std::length_error);
#else
    GTEST_SKIP() << "maps a memory file, which this test does on Linux only";
#endif
}

} // namespace
