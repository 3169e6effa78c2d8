// Document text in one string with a record a line; edits splice the text, check the lines
// they touch, and move the records after them by the bytes and items the edit added.
//
// SPDX-License-Identifier: MIT
#include "document.h"

#include "line_breaks.h"

#include "cexpr_declarations/check.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace cexpr_lsp {

namespace {

// Holds the text as one string beside a record per line and a flat list of items, where a line's
// items run up to the first item of the next line. Replace and Edit both pass through AddLines,
// which checks lines, acquires their variables in the shared table and sets the findings bit. Edit
// then releases the old lines' variables, shifts the later records and splices in the new ones.
// The table's marks cache what the declarations say of a name, so new declarations clear them
// before the lines are tested again. Line numbers are not range-checked, so callers keep them
// below the line count.
static_assert(C_Expr_CodeCount <= 8 && C_Expr_MessageDetailCount <= 4,
              "a line's state, code and detail fit in seven bits, beside the findings' bit");

// The state takes bits 0 and 1, the code bits 2 to 4, the detail bits 5 and 6; bit 7 stays clear
// for kFindings. State 1, code 3 and detail 2 give 1 + 12 + 64 = 77. Check() undoes this packing,
// so the two must change together.
std::uint8_t Flags(const LineCheck& check) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(check.state) |
                                     static_cast<unsigned>(check.code) << 2 |
                                     static_cast<unsigned>(check.detail) << 5);
}

constexpr std::size_t kKeptScratch = 1024;

// A line of many tokens or variables leaves no large list behind in a report kept for the next.
void DropLargeLists(C_Expr_ParseReport& report) {
    // Capacity is tested, not size: a vector that was cleared still holds its storage, and only
    // assigning a new one gives that up.
    if (report.variables.capacity() > kKeptScratch) {
        report.variables = std::vector<C_Expr_ReportedVariable>();
    }
    if (report.tokens.capacity() > kKeptScratch) {
        report.tokens = std::vector<C_Expr_ReportedToken>();
    }
}

// Runs before a caller changes any member, so a throw leaves the document as it was. The limit
// also lets each byte offset fit the 32-bit starts of the records.
void CheckSize(std::size_t size) {
    if (size > Document::kMaxSize) {
        throw std::length_error("the document is longer than the server holds");
    }
}

} // namespace

Document::Document(std::string text, Encoding encoding, Declared declared)
    : m_Encoding(encoding), m_Declared(std::move(declared)) {
    Replace(std::move(text));
}

// Looks a name up at most once until the marks are cleared: Unset means not asked yet, and the
// answer is stored under the variable's id. It dereferences the declarations, so FindsAnything
// returns early when there are none.
VariableTable::Mark Document::MarkOf(std::uint32_t id) {
    const VariableTable::Entry& entry = m_Variables[id];
    if (entry.mark != VariableTable::Mark::Unset) {
        return entry.mark;
    }
    VariableTable::Mark mark = VariableTable::Mark::Unknown;
    if (const auto variable = m_Declared.declarations->Find(entry.name)) {
        mark = variable->HasValues() ? VariableTable::Mark::Valued : VariableTable::Mark::Declared;
    }
    m_Variables.SetMark(id, mark);
    return mark;
}

bool Document::FindsAnything(std::string_view line, LineState state, const Item* first,
                             const Item* last, const C_Expr_ParseReport* report) {
    if (!m_Declared.declarations) {
        return false;
    }
    bool valued = false;
    // A name with values does not end the loop, because an unknown name further on decides the
    // answer whatever the line's state.
    for (const Item* use = first; use != last; ++use) {
        const VariableTable::Mark mark = MarkOf(use->id);
        if (mark == VariableTable::Mark::Unknown) {
            return true; // each use of an unknown name is a finding
        }
        valued = valued || mark == VariableTable::Mark::Valued;
    }
    // Values are checked only in well-formed texts.
    if (!valued || (state != LineState::Ok && state != LineState::EndedEarly)) {
        return false;
    }
    // AddLines passes the report it has just filled, tokens included, which saves a second parse.
    // SetDeclared has no report for the line and passes null, so the line is parsed again below.
    if (report != nullptr) {
        return !cexpr_declarations::Check(*report, line, *m_Declared.declarations,
                                          m_Declared.strict)
                    .empty();
    }
    const bool found = !CheckDeclared(line, m_Declared, m_TokenScratch).empty();
    DropLargeLists(m_TokenScratch);
    return found;
}

void Document::SetDeclared(Declared declared) {
    m_Declared = std::move(declared);
    // The marks answer for the old declarations; left in place, MarkOf would return them without a
    // new lookup.
    m_Variables.ClearMarks();
    for (std::size_t i = 0; i < m_Lines.size(); ++i) {
        const Uses uses = VariablesOf(i);
        // Clears only the top bit, as ~0x80 is 0x7F, so state, code and detail survive and a line
        // that no longer has findings loses its bit.
        m_Lines[i].flags &= static_cast<std::uint8_t>(~kFindings);
        if (FindsAnything(Text(i), State(i), uses.first, uses.last, nullptr)) {
            m_Lines[i].flags |= kFindings;
        }
    }
}

std::vector<cexpr_declarations::Diagnostic> Document::Findings(std::size_t line) const {
    if (!HasFindings(line)) {
        return {};
    }
    // The scratch report is mutable, so this const method writes shared state: two threads must
    // not run it on one document at once.
    std::vector<cexpr_declarations::Diagnostic> found =
        CheckDeclared(Text(line), m_Declared, m_TokenScratch);
    DropLargeLists(m_TokenScratch);
    return found;
}

void Document::Replace(std::string text) {
    CheckSize(text.size());
    // What the old text held is given up before the new lines are made.
    m_Lines = std::vector<LineRecord>();
    m_Items = std::vector<Item>();
    m_Variables = VariableTable();
    m_Text = std::move(text);
    // With `last` true even an empty text gets one line, so the list of lines is not left empty;
    // Locate relies on that when it takes the size less one.
    AddLines(0, m_Text.size(), true, m_Lines, m_Items);
}

std::size_t Document::EndOf(std::size_t line) const {
    return line + 1 < m_Lines.size() ? m_Lines[line + 1].start : m_Text.size();
}

std::size_t Document::ItemsEnd(std::size_t line) const {
    return line + 1 < m_Lines.size() ? m_Lines[line + 1].firstItem : m_Items.size();
}

std::string_view Document::Text(std::size_t line) const {
    const std::size_t start = m_Lines[line].start;
    std::size_t end = EndOf(line);
    // The last line has no break to strip. For "ab\r\n" with a line after it, start 0 and end 4
    // give an end of 2. The length test comes first so that a line of one byte at offset 0 does
    // not read before the text.
    if (line + 1 < m_Lines.size()) {
        // The break: LF, CRLF or a lone CR. The text of a line holds neither byte.
        end -= end - start >= 2 && m_Text[end - 1] == '\n' && m_Text[end - 2] == '\r' ? 2 : 1;
    }
    return std::string_view(m_Text).substr(start, end - start);
}

LineCheck Document::Check(std::size_t line) const {
    const std::uint8_t flags = m_Lines[line].flags;
    LineCheck check;
    check.state = FlagState(flags);
    check.code = static_cast<C_Expr_Error::C_Expr_ErrorType>((flags >> 2) & 7);
    check.detail = static_cast<C_Expr_MessageDetail>((flags >> 5) & 3);
    if (HasSpan(flags)) {
        // The span borrows the shape of a use: a span from 4 to 9 is stored with id 4 and start 9.
        const Item& span = m_Items[m_Lines[line].firstItem];
        check.span = {static_cast<int>(span.id), static_cast<int>(span.start)};
    }
    return check;
}

// Steps over the span item, whose id is an offset and not a variable's number. The pointers lead
// into m_Items, so they hold only until the next Edit or Replace.
Document::Uses Document::VariablesOf(std::size_t line) const {
    const std::size_t first = m_Lines[line].firstItem + (HasSpan(m_Lines[line].flags) ? 1 : 0);
    const std::size_t last = ItemsEnd(line);
    return {m_Items.data() + first, m_Items.data() + last};
}

void Document::AddLines(std::size_t begin, std::size_t end, bool last,
                        std::vector<LineRecord>& lines, std::vector<Item>& items) {
    // The lines end inside [begin, end): a region ends with a line break, or at the end of the
    // text, and the byte after a CR that ends it is no LF.
    const std::string_view text = std::string_view(m_Text).substr(0, end);
    LineEnds ends(text);
    std::size_t start = begin;
    // A text "a\n" has a second, empty line at offset 2, which only the `start == end` case
    // reaches. For a region inside the text, the line at `end` already has its record and must not
    // be made twice.
    while (start < end || (last && start == end)) {
        const LineEnd lineEnd = ends.Find(start);
        const std::string_view line = text.substr(start, lineEnd.contentEnd - start);
        // Against declarations the tokens are kept, for the check of the values.
        const LineCheck check = CheckLine(line, m_Scratch,
                                          m_Declared.declarations ? C_Expr_ReportTokens::Keep
                                                                  : C_Expr_ReportTokens::LastOnly);
        ++m_CheckedLines;
        // The start counts from the beginning of the whole text, but the first item counts from
        // the beginning of `items`, which Edit has to rebase when it passes a list of its own.
        lines.push_back({static_cast<std::uint32_t>(start),
                         static_cast<std::uint32_t>(items.size()), Flags(check)});
        // The span goes in before the uses; Check and VariablesOf both expect it as the line's
        // first item.
        if (HasSpan(lines.back().flags)) {
            items.push_back({static_cast<std::uint32_t>(check.span.start),
                             static_cast<std::uint32_t>(check.span.end)});
        }
        // An index, not a pointer, since the pushes below may move the list's storage.
        const std::size_t firstUse = items.size();
        for (const C_Expr_ReportedVariable& v : m_Scratch.variables) {
            const std::uint32_t id =
                m_Variables.Acquire(C_Expr_ParseReport::Slice(line, v.name), v.token, v.varType);
            items.push_back({id, static_cast<std::uint32_t>(v.name.start)});
        }
        if (FindsAnything(line, check.state, items.data() + firstUse, items.data() + items.size(),
                          &m_Scratch)) {
            lines.back().flags |= kFindings;
        }
        DropLargeLists(m_Scratch);
        if (lineEnd.next == std::string_view::npos) {
            break;
        }
        start = lineEnd.next;
    }
}

std::pair<std::size_t, std::size_t> Document::Locate(Position position) const {
    if (static_cast<std::size_t>(position.line) >= m_Lines.size()) {
        const std::size_t last = m_Lines.size() - 1;
        return {last, m_Lines[last].start + Text(last).size()};
    }
    const auto line = static_cast<std::size_t>(position.line);
    const std::string_view text = Text(line);
    ColumnMap columns(text, m_Encoding);
    // The column is clamped while still wide; narrowing first could turn a huge one into a small
    // or negative number.
    const int character = static_cast<int>(std::min<std::int64_t>(position.character, INT_MAX));
    return {line, m_Lines[line].start + static_cast<std::size_t>(columns.Offset(character))};
}

std::size_t Document::FirstChanged(std::size_t line, std::size_t offset) const {
    const std::size_t start = m_Lines[line].start;
    if (line > 0 && offset == start && m_Text[start - 1] == '\r') {
        return line - 1;
    }
    return line;
}

Document::LineRange Document::Affected(Position start, Position end) const {
    std::pair<std::size_t, std::size_t> from = Locate(start);
    std::pair<std::size_t, std::size_t> to = Locate(end);
    if (to < from) {
        std::swap(from, to);
    }
    const std::size_t first = FirstChanged(from.first, from.second);
    return {first, to.first - first + 1};
}

// Finds the uses through the old records and items, so it has to run before Edit splices either
// list.
void Document::ReleaseUses(std::size_t firstLine, std::size_t lastLine) {
    for (std::size_t line = firstLine; line <= lastLine; ++line) {
        for (const Use& use : VariablesOf(line)) {
            m_Variables.Release(use.id);
        }
    }
}

Document::LineRange Document::Edit(Position start, Position end, std::string text) {
    std::pair<std::size_t, std::size_t> from = Locate(start);
    std::pair<std::size_t, std::size_t> to = Locate(end);
    if (to < from) {
        std::swap(from, to);
    }
    // Also taken for an empty document, where both offsets and the size are 0.
    if (from.second == 0 && to.second == m_Text.size()) {
        Replace(std::move(text));
        return {0, m_Lines.size()};
    }
    // Offsets are in order after the swap, so this cannot wrap; nor can the region's end below, as
    // the last line ends at or after the end of the removed text.
    const std::size_t removed = to.second - from.second;
    CheckSize(m_Text.size() - removed + text.size());
    // The lines from the first changed one to the one the edit ends on are made again: the
    // breaks at either end of them stay as they are, whatever the edit joins or splits inside.
    const std::size_t firstLine = FirstChanged(from.first, from.second);
    const std::size_t lastLine = to.first;
    const std::size_t regionStart = m_Lines[firstLine].start;
    const std::size_t regionEnd = EndOf(lastLine) - removed + text.size();
    const std::size_t firstItem = m_Lines[firstLine].firstItem;
    const std::size_t lastItem = ItemsEnd(lastLine);

    // From here until the splices the records describe the old text, so Text() must not be used on
    // them. An exception in between leaves the two out of step.
    m_Text.replace(from.second, removed, text.data(), text.size());
    std::vector<LineRecord> lines;
    std::vector<Item> items;
    AddLines(regionStart, regionEnd, lastLine + 1 == m_Lines.size(), lines, items);
    // Comes after AddLines, so a name used on both the old and the new lines is acquired again
    // before its old use is released.
    ReleaseUses(firstLine, lastLine);

    // Removing five bytes and adding two gives 4294967293, and a later start of 100 becomes 97.
    const auto byteDelta = static_cast<std::uint32_t>(text.size() - removed);
    const auto itemDelta = static_cast<std::uint32_t>(items.size() - (lastItem - firstItem));
    for (LineRecord& line : lines) {
        line.firstItem += static_cast<std::uint32_t>(firstItem);
    }
    // Unsigned arithmetic wraps: adding the difference as a 32-bit number moves both ways.
    for (std::size_t i = lastLine + 1; i < m_Lines.size(); ++i) {
        m_Lines[i].start += byteDelta;
        m_Lines[i].firstItem += itemDelta;
    }
    // Overwrites as many old elements as there are new ones, then inserts or erases the
    // difference, so the tail shifts at most once. Five new for two old: two are overwritten and
    // three inserted at `last`.
    const auto splice = [](auto& vector, std::size_t first, std::size_t last, auto& with) {
        const std::size_t common = std::min(with.size(), last - first);
        std::move(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common),
                  vector.begin() + static_cast<std::ptrdiff_t>(first));
        if (with.size() > common) {
            vector.insert(
                vector.begin() + static_cast<std::ptrdiff_t>(last),
                std::make_move_iterator(with.begin() + static_cast<std::ptrdiff_t>(common)),
                std::make_move_iterator(with.end()));
        } else {
            vector.erase(vector.begin() + static_cast<std::ptrdiff_t>(first + common),
                         vector.begin() + static_cast<std::ptrdiff_t>(last));
        }
    };
    splice(m_Items, firstItem, lastItem, items);
    splice(m_Lines, firstLine, lastLine + 1, lines);
    // The splice moved elements out of `lines` but left its size, which is still the number of new
    // lines.
    return {firstLine, lines.size()};
}

} // namespace cexpr_lsp
