// The event handler for a cases file. Levels: the file's object, "cases", one case, its
// "variables" and its {"failure": ...}; a member at any level that the format does not have, or
// has with the wrong type, is reported and its value skipped by counting brackets.
//
// Places: nlohmann's parser reads through the iterator below, which counts the bytes it has read.
// At a key the parser has read just past the closing quote, at an opening bracket just past it; a
// problem with a member is placed at its key's opening quote, one with a case at its '{'.
//
// SPDX-License-Identifier: MIT
#include "cases_file.h"

#include "failure_names.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <iterator>
#include <utility>

namespace cexpr_tool {

namespace {

// An input iterator over the text that writes its offset to a counter outside itself at each step.
// The parser may copy it freely, since the copies share the counter, and the Handler reads the
// same counter during an event to learn how far the parser has come.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, const char* start, std::size_t* read)
        : m_pAt(at), m_pStart(start), m_pRead(read) {}
    reference operator*() const { return *m_pAt; }
    CountingIterator& operator++() {
        ++m_pAt;
        *m_pRead = static_cast<std::size_t>(m_pAt - m_pStart);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return m_pAt == other.m_pAt; }
    bool operator!=(const CountingIterator& other) const { return m_pAt != other.m_pAt; }

private:
    const char* m_pAt;
    const char* m_pStart;
    // Owned by ReadCasesFile, and must outlive the iterator and its copies.
    std::size_t* m_pRead;
};

// nlohmann's message without its own place ("syntax error while parsing value - ") and without
// the bytes it last read, which may be long or not UTF-8.
std::string DescribeParseError(std::string what) {
    const std::size_t colon = what.find(": ");
    if (what.compare(0, 6, "[json.") == 0 && colon != std::string::npos) {
        what.erase(0, colon + 2);
    }
    const std::size_t dash = what.find(" - ");
    if (what.compare(0, 19, "syntax error while ") == 0 && dash != std::string::npos) {
        what.erase(0, dash + 3);
    }
    const std::size_t lastRead = what.find("; last read: '");
    if (lastRead != std::string::npos) {
        std::string expected;
        // Searched from the end, because the quoted bytes may themselves contain these words.
        const std::size_t at = what.rfind("; expected ");
        if (at != std::string::npos && at > lastRead) {
            expected = what.substr(at);
            for (const char c : expected) {
                // Where char is signed, a byte above 0x7F is negative and caught by the first
                // test; where it is unsigned, the second catches it. One such byte drops the whole
                // tail.
                if (c < 0x20 || c > 0x7E) {
                    expected.clear();
                    break;
                }
            }
        }
        what.erase(lastRead);
        what += expected;
    }
    return "not valid JSON: " + what;
}

// Line and column of offsets given in increasing order, counted in one pass over the text.
class Places {
public:
    explicit Places(std::string_view text) : m_Text(text) {}
    FilePlace At(std::size_t offset) {
        if (offset > m_Text.size()) {
            offset = m_Text.size();
        }
        // An offset before the last one starts the count again. This happens when Finish places a
        // missing "cases" at the file's opening bracket after an unknown member was reported
        // further on.
        if (offset < m_Offset) {
            m_Offset = 0;
            m_Line = 1;
            m_LineStart = 0;
        }
        for (; m_Offset < offset; ++m_Offset) {
            if (m_Text[m_Offset] == '\n') {
                ++m_Line;
                m_LineStart = m_Offset + 1;
            }
        }
        return {offset, m_Line, static_cast<int>(offset - m_LineStart + 1)};
    }

private:
    std::string_view m_Text;
    std::size_t m_Offset = 0;
    int m_Line = 1;
    std::size_t m_LineStart = 0;
};

// The container the parser is in, which decides what a key means and what a closing bracket ends.
// Containers being skipped do not change it.
enum class Level { Start, File, Cases, Case, Variables, Failure, End };
// What the next value is: the member whose key came last.
enum class Slot {
    // The file's one value and a case in the array have no key, so these slots are set by the
    // handler's state and not by OnKey.
    File,
    Cases,
    Case,
    Name,
    Description,
    Expression,
    ExpressionFile,
    Line,
    Variables,
    Variable,
    Expect,
    Failure,
    Skip
};

// A JSON scalar as the handler receives it.
struct Scalar {
    enum class Type { Null, Boolean, Integer, Number, String } type = Type::Null;
    bool truth = false;
    double number = 0;
    // For Integer: whether it fits a line number.
    long long integer = 0;
    bool integerFits = false;
    // Points to the parser's own string, good only during the event; the Take functions may move
    // from it.
    std::string* text = nullptr;
};

const char* const kCaseMembers =
    "a case has \"name\", \"description\", \"expression\", \"file\", \"line\", \"variables\" and "
    "\"expect\"";

// Receives the parser's events and builds the cases from them. Scalars, opening brackets, closing
// brackets and keys each go to one function, which acts on the current level and slot. A problem
// of format is recorded and the events go on, so one run can report several cases; only a JSON
// syntax error stops the parse. The text must be the one the iterators read, or the offsets mean
// nothing.
class Handler {
public:
    using json = nlohmann::json;

    Handler(std::string_view text, const std::size_t& read, CasesFile& out)
        : m_Text(text), m_Read(read), m_Out(out), m_Places(text) {}

    // A default Scalar is of type Null, which no member of a case accepts.
    bool null() { return OnScalar({}); }
    bool boolean(bool value) {
        Scalar s;
        s.type = Scalar::Type::Boolean;
        s.truth = value;
        return OnScalar(s);
    }
    bool number_integer(json::number_integer_t value) {
        Scalar s;
        s.type = Scalar::Type::Integer;
        s.number = static_cast<double>(value);
        s.integer = value;
        // The limit is that of the int the line is stored in. A number outside it still serves as
        // a variable's value, through the double.
        s.integerFits = value >= 1 && value <= INT_MAX;
        return OnScalar(s);
    }
    // The parser sends whole numbers without a minus sign here and negative ones to
    // number_integer, so a usable "line" comes this way.
    bool number_unsigned(json::number_unsigned_t value) {
        Scalar s;
        s.type = Scalar::Type::Integer;
        s.number = static_cast<double>(value);
        s.integerFits = value >= 1 && value <= static_cast<std::uint64_t>(INT_MAX);
        s.integer = s.integerFits ? static_cast<long long>(value) : 0;
        return OnScalar(s);
    }
    bool number_float(json::number_float_t value, const std::string&) {
        Scalar s;
        // 12.0 arrives here and is refused as a "line", though it is as good as 12 for a variable.
        s.type = Scalar::Type::Number;
        s.number = value;
        return OnScalar(s);
    }
    bool string(std::string& value) {
        Scalar s;
        s.type = Scalar::Type::String;
        s.text = &value;
        return OnScalar(s);
    }
    bool binary(json::binary_t&) { return OnScalar({}); }
    bool start_object(std::size_t) { return OnOpen(true); }
    bool start_array(std::size_t) { return OnOpen(false); }
    bool end_object() { return OnClose(); }
    bool end_array() { return OnClose(); }
    bool key(std::string& name) { return OnKey(name); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        // The parser counts the failing byte as read; at the end of the input one more.
        const std::size_t at = position > 0 ? position - 1 : 0;
        FileProblem(at, DescribeParseError(error.what()));
        // Ends the parse with false, which keeps Finish from also reporting a "cases" array the
        // parser never reached.
        return false;
    }

    // After the parse: what the file lacked.
    void Finish(bool parsed) {
        // m_bHasCases is set for a "cases" of the wrong type too, as that has had its own message.
        if (parsed && !m_bHasCases) {
            FileProblem(m_FileStart, m_Level == Level::End && m_bFileIsObject
                                         ? "the file has no \"cases\" array"
                                         : "the file must be a JSON object with a \"cases\" array");
        }
    }

private:
    void FileProblem(std::size_t offset, std::string message) {
        // The number 0 marks a problem of the file, since cases count from 1.
        m_Out.problems.push_back({m_Places.At(offset), 0, std::move(message)});
    }
    // A case's first problem; the others would follow from it or can wait for the next run.
    void CaseProblem(std::size_t offset, const std::string& message) {
        if (!m_bCaseBad) {
            // The flag also keeps EndCase from adding the case to the result.
            m_bCaseBad = true;
            m_Out.problems.push_back({m_Places.At(offset), m_Case.number,
                                      "case " + std::to_string(m_Case.number) + ": " + message});
        }
    }

    // The offset of the opening quote of the key or string just read.
    std::size_t StringStart() const {
        // The closing quote is at m_Read - 1, so the search starts one before it. A quote after an
        // odd number of backslashes is part of the string: in "a\"b" the inner quote has one
        // before it and is passed over, and the walk ends at the first. For an empty string the
        // start is already the opening quote.
        std::size_t at = m_Read >= 2 ? m_Read - 2 : 0;
        while (at > 0) {
            if (m_Text[at] == '"') {
                std::size_t backslashes = 0;
                while (backslashes < at && m_Text[at - 1 - backslashes] == '\\') {
                    ++backslashes;
                }
                if (backslashes % 2 == 0) {
                    break;
                }
            }
            --at;
        }
        return at;
    }

    // Whether the value is taken by a skipped container: then it only moves the count.
    bool Skipping() const { return m_Skip > 0; }

    bool OnScalar(const Scalar& s) {
        if (Skipping()) {
            return true;
        }
        // The slot mostly stays as it is after a value. In an object the next key sets it anew,
        // and in the "cases" array it must remain Case for the next element.
        switch (m_Slot) {
        case Slot::File:
            // A lone scalar is the whole file. With m_bFileIsObject still false, Finish says that
            // an object is needed.
            m_Level = Level::End;
            break;
        case Slot::Cases:
            FileProblem(m_KeyAt, "\"cases\" must be an array of cases");
            m_bHasCases = true;
            m_Slot = Slot::Skip;
            break;
        case Slot::Case:
            // Only a string's start can be found again by its quote; another scalar is placed at
            // the last byte read.
            BeginCase(s.type == Scalar::Type::String ? StringStart() : m_Read > 0 ? m_Read - 1 : 0);
            CaseProblem(m_CaseAt, "must be an object");
            // A scalar has no closing event, so the case must end here.
            EndCase();
            break;
        case Slot::Name:
        case Slot::Description:
        case Slot::Expression:
        case Slot::ExpressionFile:
            TakeText(s);
            break;
        case Slot::Line:
            if (s.type == Scalar::Type::Integer && s.integerFits) {
                m_Case.line = static_cast<int>(s.integer);
            } else {
                CaseProblem(m_KeyAt, "\"line\" must be a whole number from 1");
            }
            break;
        case Slot::Variable:
            TakeVariable(s);
            break;
        case Slot::Expect:
            if (!TakeValue(s, m_Case.expect.value)) {
                CaseProblem(m_KeyAt, "\"expect\" must be a number, a string, true, false or "
                                     "{\"failure\": KIND}");
            }
            break;
        case Slot::Failure:
            TakeFailure(s);
            break;
        case Slot::Variables:
            CaseProblem(m_KeyAt, "\"variables\" must be an object of names and values");
            break;
        case Slot::Skip:
            break;
        }
        return true;
    }

    // A container that fits its slot sets the new level and returns at once. The others break out
    // of the switch and are skipped, with their problem recorded unless the slot is Skip.
    bool OnOpen(bool object) {
        if (Skipping()) {
            ++m_Skip;
            return true;
        }
        switch (m_Slot) {
        case Slot::File:
            m_FileStart = m_Read > 0 ? m_Read - 1 : 0;
            if (object) {
                m_bFileIsObject = true;
                m_Level = Level::File;
                return true;
            }
            break;
        case Slot::Cases:
            m_bHasCases = true;
            if (!object) {
                m_Level = Level::Cases;
                m_Slot = Slot::Case;
                return true;
            }
            FileProblem(m_KeyAt, "\"cases\" must be an array of cases");
            break;
        case Slot::Case:
            BeginCase(m_Read > 0 ? m_Read - 1 : 0);
            if (object) {
                m_Level = Level::Case;
                return true;
            }
            CaseProblem(m_CaseAt, "must be an object");
            // The case is over only at its closing bracket, so AfterSkip ends it.
            m_bEndCaseAfterSkip = true;
            break;
        case Slot::Variables:
            if (object) {
                m_Level = Level::Variables;
                return true;
            }
            CaseProblem(m_KeyAt, "\"variables\" must be an object of names and values");
            break;
        case Slot::Expect:
            if (object) {
                m_Level = Level::Failure;
                return true;
            }
            CaseProblem(m_KeyAt, "\"expect\" must be a number, a string, true, false or "
                                 "{\"failure\": KIND}");
            break;
        case Slot::Name:
        case Slot::Description:
        case Slot::Expression:
        case Slot::ExpressionFile:
            CaseProblem(m_KeyAt, "\"" + m_Key + "\" must be a string");
            break;
        case Slot::Line:
            CaseProblem(m_KeyAt, "\"line\" must be a whole number from 1");
            break;
        case Slot::Variable:
            CaseProblem(m_KeyAt, VariableMessage());
            break;
        case Slot::Failure:
            CaseProblem(m_KeyAt, FailureMessage());
            break;
        case Slot::Skip:
            break;
        }
        if (m_Slot == Slot::File) {
            m_Level = Level::End;
        }
        // Counts the bracket just read. For "name": [[1], {}] the count goes 1, 2, 1, 2, 1, 0, and
        // the last step hands control back to the level that was current before.
        m_Skip = 1;
        return true;
    }

    // Objects and arrays can share this, because the parser itself refuses brackets that do not
    // match.
    bool OnClose() {
        if (Skipping()) {
            --m_Skip;
            if (m_Skip == 0) {
                AfterSkip();
            }
            return true;
        }
        switch (m_Level) {
        case Level::File:
            m_Level = Level::End;
            break;
        case Level::Cases:
            m_Level = Level::File;
            m_Slot = Slot::Skip;
            break;
        case Level::Case:
            EndCase();
            break;
        case Level::Variables:
            m_Level = Level::Case;
            break;
        case Level::Failure:
            // Reached by an empty object, for example. The place is the key "expect", as there is
            // no "failure" key to point at.
            if (!m_bFailureGiven) {
                CaseProblem(m_ExpectAt,
                            "{\"failure\": KIND} needs \"failure\", one of " + FailureNameList());
            }
            m_Level = Level::Case;
            break;
        case Level::Start:
        case Level::End:
            break;
        }
        return true;
    }

    // The end of a skipped container: a case that was not an object is over.
    void AfterSkip() {
        if (m_bEndCaseAfterSkip) {
            m_bEndCaseAfterSkip = false;
            EndCase();
        }
    }

    bool OnKey(const std::string& name) {
        if (Skipping()) {
            return true;
        }
        // Taken now, while the counter is still just past the key; reading the value moves it on.
        // Problems with the value use this place too.
        m_KeyAt = StringStart();
        m_Key = name;
        switch (m_Level) {
        case Level::File:
            if (name == "cases") {
                // A second "cases" is skipped whole, so its cases are neither read nor counted.
                m_Slot = m_bCasesKey ? Slot::Skip : Slot::Cases;
                if (m_bCasesKey) {
                    FileProblem(m_KeyAt, "\"cases\" is given twice");
                }
                m_bCasesKey = true;
            } else {
                FileProblem(m_KeyAt, "unknown member \"" + name +
                                         "\" of the file, which has only \"cases\"");
                m_Slot = Slot::Skip;
            }
            break;
        case Level::Case:
            m_Slot = CaseSlot(name);
            break;
        case Level::Variables:
            if (m_Case.variables.count(name) != 0) {
                CaseProblem(m_KeyAt, "variable \"" + name + "\" is given twice");
                m_Slot = Slot::Skip;
            } else {
                m_Slot = Slot::Variable;
            }
            break;
        case Level::Failure:
            if (name != "failure") {
                CaseProblem(m_KeyAt, "{\"failure\": KIND} has no member \"" + name + "\"");
                m_Slot = Slot::Skip;
            } else if (m_bFailureGiven) {
                CaseProblem(m_KeyAt, "\"failure\" is given twice");
                m_Slot = Slot::Skip;
            } else {
                m_Slot = Slot::Failure;
            }
            break;
        // Keys come only inside an object that was entered, and entering one sets another level
        // than these.
        case Level::Start:
        case Level::Cases:
        case Level::End:
            m_Slot = Slot::Skip;
            break;
        }
        return true;
    }

    Slot CaseSlot(const std::string& name) {
        struct Member {
            const char* name;
            Slot slot;
            unsigned bit;
        };
        // EndCase tests these bits as plain numbers: 4 for "expression", 8 for "file", 16 for
        // "line" and 64 for "expect". A change here must be made there as well.
        static constexpr Member kMembers[] = {
            {"name", Slot::Name, 1},
            {"description", Slot::Description, 2},
            {"expression", Slot::Expression, 4},
            {"file", Slot::ExpressionFile, 8},
            {"line", Slot::Line, 16},
            {"variables", Slot::Variables, 32},
            {"expect", Slot::Expect, 64},
        };
        for (const Member& m : kMembers) {
            if (name == m.name) {
                if ((m_Seen & m.bit) != 0) {
                    CaseProblem(m_KeyAt, "\"" + name + "\" is given twice");
                    return Slot::Skip;
                }
                // Set on the key, before its value is seen, so a member of the wrong type is not
                // also called missing.
                m_Seen |= m.bit;
                if (m.slot == Slot::Expect) {
                    m_ExpectAt = m_KeyAt;
                }
                return m.slot;
            }
        }
        CaseProblem(m_KeyAt, "unknown member \"" + name + "\" (" + kCaseMembers + ")");
        return Slot::Skip;
    }

    void BeginCase(std::size_t at) {
        m_Case = TestCase();
        // Refused cases are counted too, so a number is the case's position in the array, from 1.
        m_Case.number = ++m_Out.count;
        m_CaseAt = at;
        m_Case.place = m_Places.At(at);
        m_bCaseBad = false;
        m_bFailureGiven = false;
        m_Seen = 0;
    }

    void EndCase() {
        const bool hasExpression = (m_Seen & 4) != 0;
        const bool hasFile = (m_Seen & 8) != 0;
        const bool hasLine = (m_Seen & 16) != 0;
        // The seen bits are 4 + 64 = 68 for a case with its own expression and 8 + 16 + 64 = 88
        // for one in a file, apart from the optional members. With "file" alone the second branch
        // says it needs "line"; with "expression" and "line" the first one applies.
        if (hasExpression && (hasFile || hasLine)) {
            CaseProblem(m_CaseAt, "give either \"expression\" or \"file\" and \"line\", not both");
        } else if (!hasExpression && !(hasFile && hasLine)) {
            CaseProblem(m_CaseAt, hasFile   ? "\"file\" needs \"line\""
                                  : hasLine ? "\"line\" needs \"file\""
                                            : "no \"expression\" (or \"file\" and \"line\")");
        } else if ((m_Seen & 64) == 0) {
            CaseProblem(m_CaseAt, "no \"expect\"");
        } else if (hasFile && m_Case.file.empty()) {
            // CaseTexts::Of takes an empty file name to mean that the expression is in the case
            // itself, so an empty path must not get through.
            CaseProblem(m_CaseAt, "\"file\" is empty");
        }
        if (!m_bCaseBad) {
            // Leaves m_Case moved from, hence the fresh one below.
            m_Out.cases.push_back(std::move(m_Case));
        }
        m_Case = TestCase();
        // Back in the array, where the next value is again a case.
        m_Level = Level::Cases;
        m_Slot = Slot::Case;
    }

    void TakeText(const Scalar& s) {
        if (s.type != Scalar::Type::String) {
            CaseProblem(m_KeyAt, "\"" + m_Key + "\" must be a string");
            return;
        }
        std::string& text = *s.text;
        switch (m_Slot) {
        case Slot::Name:
            m_Case.name = std::move(text);
            break;
        case Slot::Description:
            m_Case.description = std::move(text);
            break;
        case Slot::Expression:
            m_Case.expression = std::move(text);
            break;
        // ExpressionFile is the one other slot that OnScalar sends here.
        default:
            m_Case.file = std::move(text);
            break;
        }
    }

    // Gives false for null and leaves the value untouched. A string is moved out of the scalar, so
    // it can be taken once only.
    static bool TakeValue(const Scalar& s, cexpr_eval::Value& value) {
        switch (s.type) {
        case Scalar::Type::Boolean:
            value = cexpr_eval::Value(s.truth);
            return true;
        case Scalar::Type::Integer:
        case Scalar::Type::Number:
            // Whole numbers become doubles as well, so one beyond 2^53 may be rounded:
            // 9007199254740993 is kept as 9007199254740992.
            value = cexpr_eval::Value(s.number);
            return true;
        case Scalar::Type::String:
            value = cexpr_eval::Value(std::move(*s.text));
            return true;
        case Scalar::Type::Null:
            break;
        }
        return false;
    }

    std::string VariableMessage() const {
        return "variable \"" + m_Key + "\" must be a number, a string, true or false";
    }
    std::string FailureMessage() const { return "\"failure\" must be one of " + FailureNameList(); }

    void TakeVariable(const Scalar& s) {
        cexpr_eval::Value value;
        if (!TakeValue(s, value)) {
            CaseProblem(m_KeyAt, VariableMessage());
            return;
        }
        // emplace would keep an earlier value, but OnKey has already turned a repeated name away.
        m_Case.variables.emplace(m_Key, std::move(value));
    }

    void TakeFailure(const Scalar& s) {
        // Set even when the kind turns out to be unknown, because it records that the member was
        // there; OnKey uses it to spot a second one.
        m_bFailureGiven = true;
        const auto kind = s.type == Scalar::Type::String ? FailureNamed(*s.text)
                                                         : std::optional<cexpr_eval::Failure>();
        if (!kind) {
            CaseProblem(m_KeyAt, FailureMessage());
            return;
        }
        m_Case.expect.failure = true;
        m_Case.expect.kind = *kind;
    }

    std::string_view m_Text;
    const std::size_t& m_Read;
    CasesFile& m_Out;
    Places m_Places;
    Level m_Level = Level::Start;
    Slot m_Slot = Slot::File;
    // Containers open inside a value being skipped.
    std::size_t m_Skip = 0;
    // A copy of the last key not skipped, used in messages and as the variable's name once its
    // value arrives.
    std::string m_Key;
    std::size_t m_KeyAt = 0;
    std::size_t m_FileStart = 0;
    bool m_bFileIsObject = false;
    // Whether a value for "cases" was met, of whatever type; m_bCasesKey below is set on the key
    // and finds a second one.
    bool m_bHasCases = false;
    bool m_bCasesKey = false;

    TestCase m_Case;
    std::size_t m_CaseAt = 0;
    std::size_t m_ExpectAt = 0;
    // The members of the case seen so far, one bit each (CaseSlot).
    unsigned m_Seen = 0;
    bool m_bCaseBad = false;
    bool m_bFailureGiven = false;
    // Set while a case given as an array is being skipped, and cleared by AfterSkip.
    bool m_bEndCaseAfterSkip = false;
};

} // namespace

// The cases are complete only when there are no problems: those read before a syntax error, and
// the good ones beside a refused one, are still in the result. The cases own their strings, so the
// text may go after the call.
CasesFile ReadCasesFile(std::string_view json) {
    CasesFile out;
    std::size_t read = 0;
    Handler handler(json, read, out);
    const char* const start = json.data();
    // True means only that the text is valid JSON; problems of format do not make it false.
    const bool parsed =
        nlohmann::json::sax_parse(CountingIterator(start, start, &read),
                                  CountingIterator(start + json.size(), start, &read), &handler);
    handler.Finish(parsed);
    return out;
}

} // namespace cexpr_tool
