// Walking the texts of a command, with the input errors reported where they happen.
//
// SPDX-License-Identifier: MIT
#include "inputs.h"

#include "commands.h"
#include "common/terminal_text.h"
#include "line_reader.h"
#include "output.h"

#include "report/lines.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

namespace cexpr_tool {

namespace {

// Builds the whole line in one buffer and hands it to a single WriteError call. Only `what`, which
// can hold a file name from the command line, goes through AppendShownText; the command name is
// copied as it is.
void Complain(const char* command, const std::string& what) {
    cexpr_common::ByteBuffer message;
    message += "cexpr ";
    message += command;
    message += ": ";
    cexpr_common::AppendShownText(message, what);
    message += '\n';
    WriteError(message.view());
}

// One text; a text that does not fit in memory is reported and skipped.
int RunOne(const char* command, const Source& source, std::string_view text,
           const std::function<int(const Source&, std::string_view)>& each) {
    // Only running out of memory and exceeding a length limit become a status. Any other exception
    // from `each` leaves ForEachInput and ends the walk.
    try {
        return each(source, text);
    } catch (const std::bad_alloc&) {
        Complain(command, source.Location(0) + ": out of memory; this text was not checked");
    } catch (const std::length_error&) {
        Complain(command, source.Location(0) + ": longer than " + std::to_string(INT_MAX) +
                              " bytes; this text was not checked");
    }
    return kExitUsage;
}

} // namespace

// The status must only rise, so a later good text cannot hide an earlier error. The plain
// assignments of kExitUsage rely on `each` never returning anything greater.
int ForEachInput(const char* command, const Inputs& inputs,
                 const std::function<int(const Source&, std::string_view)>& each) {
    Output& output = StandardOutput();
    int status = kExitOk;
    for (std::size_t i = 0; i < inputs.texts.size() && !output.Failed(); ++i) {
        // Arguments are numbered from 1, so texts[0] is reported as argument 1.
        status = std::max(status, RunOne(command, Source::Argument(static_cast<int>(i) + 1),
                                         inputs.texts[i], each));
    }
    for (const std::string& file : inputs.files) {
        if (output.Failed()) {
            break;
        }
        // For messages only: the reader and Source::Line still get "-".
        const std::string name = file == "-" ? "<stdin>" : file;
        LineReader reader(file);
        if (!reader.IsOpen()) {
            Complain(command, "cannot open " + name + ": " + reader.Error());
            status = kExitUsage;
            continue;
        }
        std::string_view line;
        for (int number = 1; !output.Failed(); ++number) {
            if (reader.Drained()) {
                // What the lines so far gave is shown before the input may make the tool wait.
                output.Flush();
            }
            // `line` is a view of the reader's buffer, which the next call may move or overwrite,
            // so `each` must not keep it.
            const LineReader::Result result = reader.Next(line);
            const Source source = Source::Line(file, number);
            if (result == LineReader::Result::End) {
                break;
            }
            if (result == LineReader::Result::Error) {
                Complain(command, "cannot read " + name + ": " + reader.Error());
                status = kExitUsage;
                break;
            }
            // The reader has dropped its buffer and marked the input as ended, so only the next
            // file can follow.
            if (result == LineReader::Result::TooLong) {
                Complain(command, source.Location(0) + ": the line is longer than " +
                                      std::to_string(INT_MAX) + " bytes; the rest of " + name +
                                      " is not read");
                status = kExitUsage;
                break;
            }
            // The reader has already read past this line, so the loop can go on with the next one.
            if (result == LineReader::Result::NoMemory) {
                Complain(command,
                         source.Location(0) + ": out of memory; this line was not checked");
                status = kExitUsage;
                continue;
            }
            if (!C_Expr_IsSkippedLine(line)) {
                status = std::max(status, RunOne(command, source, line, each));
            }
        }
    }
    return status;
}

} // namespace cexpr_tool
