// What `cexpr vars --declare` writes: a declarations file (cexpr.json) for the variables that a
// corpus of texts uses, each once, in order of first use, with an empty "doc" and, for a text
// variable, as its "values" the text literals it is compared with, each once, in order of first
// use. A comparison counts as the check of values reads one (EQU or DIFF with the variable as one
// whole operand and the literal as the other, in a well-formed text), so the corpus read against
// the file it gives gets no findings. A declarations file is JSON, which holds UTF-8 only: a
// name or value that is not UTF-8 cannot be declared, and is left out.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_SKELETON_H
#define CEXPR_CLI_SKELETON_H

#include "common/byte_buffer.h"
#include "report/parse_report.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cexpr_tool {

class DeclarationSkeleton {
public:
    // Adds the variables and values of a text, from its report made with every token kept;
    // returns the names and values it leaves out, each once, for the caller to report.
    std::vector<std::string> Add(const C_Expr_ParseReport& report, std::string_view text);
    // The file, formatted for people to fill in.
    void Write(cexpr_common::ByteBuffer& out) const;

private:
    struct Variable {
        std::string name;
        std::vector<std::string> values;
        std::unordered_set<std::string> listed;
    };
    // Whether a name or value can be written, reporting it in `left` the first time it cannot.
    bool Writable(std::string_view bytes, std::vector<std::string>& left);

    std::vector<Variable> m_Variables;
    std::unordered_map<std::string, std::size_t> m_Places;
    std::unordered_set<std::string> m_LeftOut;
};

} // namespace cexpr_tool

#endif
