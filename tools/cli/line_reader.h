// Reads a file, or standard input, one line at a time. A line ends at LF; a CR right before the
// LF (or at the very end of the input) is not part of the line, so files written on Windows read
// the same. A last line without LF still counts; an input that ends with LF has no empty line
// after it. Lines may hold any byte, NUL included.
//
// Each line is handed out as a view of the reader's own buffer, valid until the next call, so
// short lines are never copied. The buffer grows to hold a long line, but never past the limit
// (INT_MAX bytes, the longest text the library checks) and one byte for a CR: a longer line is
// refused as soon as the reader has passed that length, without keeping its bytes. Each read takes
// what the input has ready, so lines typed on a terminal are handed out as they come.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_LINE_READER_H
#define CEXPR_CLI_LINE_READER_H

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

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
    bool IsOpen() const { return m_Descriptor >= 0; }
    // The line is valid until the next call.
    Result Next(std::string_view& line);
    // Whether the next call has to wait for the input: nothing of it is buffered.
    bool Drained() const { return m_Begin == m_End; }
    // The bytes the reader holds for lines.
    std::size_t Capacity() const { return m_Capacity; }
    // Empty unless opening or reading failed.
    const std::string& Error() const { return m_Error; }

private:
    // Reads more input after the buffered bytes; false at the end of the input or on an error.
    bool Fill();
    // Makes room after the buffered bytes of a line: moves them to the front, or grows the
    // buffer when they fill it. False when memory is short.
    bool MakeRoom();
    // Drops the rest of a line that does not fit in memory, and the buffer's room with it.
    Result SkipLine();
    // Gives up the input after a line over the limit.
    Result TooLongLine();
    // The line [m_Begin, end) without its CR, checked against the limit; the next starts at
    // `next`.
    Result TakeLine(std::size_t end, std::size_t next, std::string_view& line);

    int m_Descriptor = -1;
    bool m_bOwned = false;
    std::size_t m_Limit;
    std::string m_Error;
    char* m_pBuffer = nullptr;
    std::size_t m_Capacity = 0;
    std::size_t m_Begin = 0;
    std::size_t m_End = 0;
    // Where the search for the next LF goes on: the bytes before it are known to hold none.
    std::size_t m_Scanned = 0;
    bool m_bEof = false;
};

} // namespace cexpr_tool

#endif
