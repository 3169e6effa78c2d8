// A cases file for `cexpr test`: JSON that lists the cases of conditions, each an expression (its
// text, or a file and line of an expressions file), the values of its variables and what the
// evaluation should give:
//
//   {"cases": [
//     {"name": "fast in auto", "expression": "%%LVF_speed%% %%GT%% 3", "variables":
//      {"LVF_speed": 5}, "expect": true},
//     {"file": "conditions.txt", "line": 2, "variables": {"LBT_mode": "auto"},
//      "expect": {"failure": "wrong_kind"}}]}
//
// A case holds "expect" and either "expression" or both "file" and "line" (from 1); "variables"
// (an object of numbers, strings and truth values), "name" and "description" (strings) are
// optional. "expect" is a number, a string (a text), true or false, or {"failure": KIND} with KIND
// one of the evaluator's failures in snake case. The file is a JSON object whose only member is
// "cases", an array.
//
// Reading never stops at a bad case: a case that is not an object, lacks a member, has one of the
// wrong type, an unknown or repeated one, gets one problem (its first), and the others are kept.
// A problem outside the cases (an unknown member of the file, "cases" not an array) is reported
// and the rest read. Input that is not JSON (invalid UTF-8 included) gives one problem where it
// stops being JSON; the cases read whole before it are kept. The JSON is read by nlohmann's event
// parser, which keeps its levels in a vector: no tree is built and nothing recurses on the
// nesting of the input, whose skipped values are passed over by counting brackets.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_CASES_FILE_H
#define CEXPR_CLI_CASES_FILE_H

#include <cexpr_eval.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_tool {

// What an evaluation should give: a value, or a failure of that kind.
struct Expectation {
    bool failure = false;
    cexpr_eval::Value value;
    cexpr_eval::Failure kind = cexpr_eval::Failure::Syntax;
};

// A place in the cases file: byte offset, and line and column (bytes) from 1.
struct FilePlace {
    std::size_t offset = 0;
    int line = 1;
    int column = 1;
};

struct TestCase {
    // Its number among the file's cases, from 1, counting those that could not be read.
    int number = 0;
    FilePlace place;
    std::string name;
    std::string description;
    // The text itself, or (when `file` is not empty) the line of that expressions file, whose
    // path is relative to the cases file.
    std::string expression;
    std::string file;
    int line = 0;
    cexpr_eval::Variables variables;
    Expectation expect;
};

struct CasesProblem {
    FilePlace place;
    // The number of the case it is about (from 1), or 0 for a problem of the file.
    int number = 0;
    std::string message;
};

struct CasesFile {
    std::vector<TestCase> cases;
    std::vector<CasesProblem> problems;
    // How many cases the file has, read or not.
    int count = 0;
};

CasesFile ReadCasesFile(std::string_view json);

} // namespace cexpr_tool

#endif
