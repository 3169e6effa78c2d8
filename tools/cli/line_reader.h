// Reads a file, or standard input, one line at a time. A line ends at LF; a CR right before the
// LF (or at the very end of the input) is not part of the line, so files written on Windows read
// the same. A last line without LF still counts; an input that ends with LF has no empty line
// after it. Lines may hold any byte, NUL included. A line longer than the limit (INT_MAX bytes,
// the longest text the library checks) is refused as soon as the reader passes that length.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_LINE_READER_H
#define CEXPR_CLI_LINE_READER_H

#include <climits>
#include <cstddef>
#include <cstdio>
#include <string>

namespace cexpr_tool {

class LineReader {
public:
    enum class Result {
        Line,     // the next line is read
        End,      // the input is over
        TooLong,  // the next line passes the limit; the rest of the input is not read
        NoMemory, // the next line did not fit in memory; it is skipped, the next one follows
        Error,    // reading failed; Error() says why
    };

    // "-" reads standard input.
    explicit LineReader(const std::string& path, std::size_t limit = INT_MAX);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the file could not be opened; Error() says why.
    bool IsOpen() const { return m_pFile != nullptr; }
    Result Next(std::string& line);
    // Empty unless opening or reading failed.
    const std::string& Error() const { return m_Error; }

private:
    bool Fill();
    // Drops the bytes up to and including the next LF.
    void SkipLine();
    // Gives up the input after a line over the limit.
    Result TooLongLine(std::string& line);

    std::FILE* m_pFile = nullptr;
    bool m_bOwned = false;
    std::size_t m_Limit;
    std::string m_Error;
    char m_Buffer[1 << 16];
    std::size_t m_Begin = 0;
    std::size_t m_End = 0;
    bool m_bEof = false;
};

} // namespace cexpr_tool

#endif
