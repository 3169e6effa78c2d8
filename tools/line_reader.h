// Reads a file, or standard input, one line at a time. A line ends at LF; a CR right before the
// LF (or at the very end of the input) is not part of the line, so files written on Windows read
// the same. A last line without LF still counts; an input that ends with LF has no empty line
// after it. Lines may hold any byte, NUL included.
#ifndef CEXPR_TOOLS_LINE_READER_H
#define CEXPR_TOOLS_LINE_READER_H

#include <cstdio>
#include <string>

namespace cexpr_tool {

class LineReader {
public:
    // "-" reads standard input.
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the file could not be opened; Error() says why.
    bool IsOpen() const { return m_pFile != nullptr; }
    // Reads the next line; false at the end of the input or on a read error.
    bool Next(std::string& line);
    // Empty unless opening or reading failed.
    const std::string& Error() const { return m_Error; }

private:
    bool Fill();

    std::FILE* m_pFile = nullptr;
    bool m_bOwned = false;
    std::string m_Error;
    char m_Buffer[1 << 16];
    std::size_t m_Begin = 0;
    std::size_t m_End = 0;
    bool m_bEof = false;
};

} // namespace cexpr_tool

#endif
