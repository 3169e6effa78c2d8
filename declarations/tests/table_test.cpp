// The shared declarations table (tests/data/declarations_table.tsv): each case's text is checked
// against its set of declarations, and the findings must be exactly those of the row, in order,
// with their severity, code, span and replacement. Every set must load without a diagnostic.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace cexpr_declarations;

// Splits at each tab and keeps empty fields, so "a", tab, tab, "b" gives three. The result has at
// least one element, even for an empty line, so callers may read the first without a test.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // Without a further tab the count is huge and substr cuts it to the rest of the line.
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return out;
        }
        start = tab + 1;
    }
}

// Reads "\\" and "\xNN"; every other byte stands for itself.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash that ends the field has nothing to escape and stands for itself.
        if (field[i] != '\\' || i + 1 >= field.size()) {
            out += field[i];
        } else if (field[i + 1] == 'x' && i + 3 < field.size()) {
            // "\x41" becomes "A". Fields splits at raw tabs before this runs, so a tab inside a
            // text has to be written as \x09. std::stoi throws when the two bytes do not start
            // with a hex digit.
            out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
            // Together with the loop's own step this passes all four bytes of the escape.
            i += 3;
        } else {
            out += field[++i];
        }
    }
    return out;
}

// One finding as a row states it. An empty replacement means that none is expected.
struct Expected {
    std::string severity;
    std::string code;
    int start = 0;
    int end = 0;
    std::string replacement;
};

// Reads four words separated by spaces; whatever follows is the replacement, which may contain
// spaces itself.
Expected ReadFinding(const std::string& field) {
    std::istringstream in(field);
    Expected e;
    in >> e.severity >> e.code >> e.start >> e.end;
    std::string rest;
    std::getline(in, rest);
    // Only the one separating space goes; further spaces belong to the replacement.
    if (!rest.empty() && rest[0] == ' ') {
        rest.erase(0, 1);
    }
    e.replacement = Unescape(rest);
    return e;
}

// One row to check. The set is a key into Table::sets, and the line number serves only to name the
// row in failure messages.
struct Case {
    int line = 0;
    std::string group;
    std::string set;
    bool strict = false;
    std::string text;
    std::vector<Expected> findings;
};

struct Table {
    std::map<std::string, Declarations> sets;
    std::vector<Case> cases;
};

// Reads the table once, on the first call, and hands every later caller the same object. Problems
// in the file are therefore reported in whichever test calls first. The checks inside are EXPECT,
// since a fatal ASSERT returns no value and the lambda must return a Table.
const Table& TheTable() {
    static const Table table = [] {
        Table t;
        std::ifstream in(CEXPR_DECLARATIONS_TABLE, std::ios::binary);
        EXPECT_TRUE(in) << "cannot open " << CEXPR_DECLARATIONS_TABLE;
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Counted before comments and blank lines are skipped, so the number matches the line
            // in the file.
            ++number;
            if (line.empty() || line[0] == '#') {
                continue;
            }
            const std::vector<std::string> f = Fields(line);
            if (f[0] == "declarations" && f.size() == 3) {
                LoadResult r = FromJsonText(f[2], f[1]);
                EXPECT_TRUE(r.diagnostics.empty()) << "set " << f[1] << " has diagnostics";
                EXPECT_TRUE(r.declarations.has_value()) << "set " << f[1];
                if (r.declarations) {
                    // emplace keeps the first set if a name is repeated.
                    t.sets.emplace(f[1], *r.declarations);
                }
            } else if (f[0] == "case" && f.size() >= 5) {
                Case c;
                c.line = number;
                c.group = f[1];
                c.set = f[2];
                // Another word is reported here and the case then runs as lenient.
                EXPECT_TRUE(f[3] == "lenient" || f[3] == "strict") << "line " << number;
                c.strict = f[3] == "strict";
                c.text = Unescape(f[4]);
                // A row with just five fields expects no findings at all.
                for (std::size_t i = 5; i < f.size(); ++i) {
                    c.findings.push_back(ReadFinding(f[i]));
                }
                t.cases.push_back(c);
            } else {
                // An unreadable row fails the test; skipping it would quietly drop a case.
                ADD_FAILURE() << "cannot read line " << number << ": " << line;
            }
        }
        return t;
    }();
    return table;
}

// Runs the rows of one group. A failed ASSERT leaves this function, so the rows after it are not
// checked in that run.
void ExpectGroup(const std::string& group) {
    const Table& table = TheTable();
    int rows = 0;
    for (const Case& c : table.cases) {
        if (c.group != group) {
            continue;
        }
        ++rows;
        SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
        const auto set = table.sets.find(c.set);
        ASSERT_NE(set, table.sets.end()) << "no set " << c.set;
        const std::vector<Diagnostic> got = CheckText(c.text, set->second, c.strict);
        // Must be fatal: the loop uses the same index for both lists.
        ASSERT_EQ(got.size(), c.findings.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Expected& e = c.findings[i];
            EXPECT_EQ(SeverityName(got[i].severity), e.severity) << "finding " << i;
            EXPECT_EQ(CodeName(got[i].code), e.code) << "finding " << i;
            EXPECT_EQ(got[i].span.start, e.start) << "finding " << i;
            EXPECT_EQ(got[i].span.end, e.end) << "finding " << i;
            EXPECT_EQ(got[i].replacement, e.replacement) << "finding " << i;
            // The message names what is wrong and the suggestion, if any.
            const std::string written = c.text.substr(static_cast<std::size_t>(e.start),
                                                      static_cast<std::size_t>(e.end - e.start));
            // The span of an unknown variable includes the %% on both sides, which the message
            // leaves out, so two bytes are cut from each end: %%LVF_a%% is looked up as LVF_a.
            // Other findings are searched for as written.
            const std::string named = got[i].code == Code::UnknownVariable
                                          ? written.substr(2, written.size() - 4)
                                          : written;
            EXPECT_NE(got[i].message.find(named), std::string::npos) << got[i].message;
            if (got[i].code == Code::UnknownVariable && !e.replacement.empty()) {
                const std::string suggested = e.replacement.substr(2, e.replacement.size() - 4);
                EXPECT_NE(got[i].message.find("did you mean " + suggested), std::string::npos)
                    << got[i].message;
            }
        }
    }
    // Without this a misspelt group name would match no row and pass.
    EXPECT_GT(rows, 0) << "no rows in group " << group;
}

// The names passed here and below must equal the second field of the case rows.
TEST(DeclarationsTable, Declared) {
    ExpectGroup("Declared");
}
TEST(DeclarationsTable, UnknownVariable) {
    ExpectGroup("UnknownVariable");
}
TEST(DeclarationsTable, UnknownValue) {
    ExpectGroup("UnknownValue");
}

} // namespace
