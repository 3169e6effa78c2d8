// The event handler for a declarations file. Levels: the file's object, "variables", one
// variable's object and its "values" array; a member that the format does not have, or has with
// the wrong type, is reported and its value skipped, counting brackets.
//
// Places: nlohmann's parser reads its input through the iterator below, which records how many
// bytes it has read. At a key or a string the parser has read just past the closing quote, at a
// bracket just past the bracket, at true, false or null just past the literal, and at a number
// one byte past it unless the number ends the input.
//
// SPDX-License-Identifier: MIT
#include "json_reader.h"

#include "load_session.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

namespace cexpr_declarations::detail {

namespace {

// Turns the text of a declarations file into calls on a LoadSession, without building a JSON tree.
// ReadJson runs nlohmann's SAX parser over the text, and its events end up in OnScalar, OnOpen,
// OnClose and OnKey of Handler. A key chooses a slot, and the value event that follows is checked
// against that slot. Iterators and handler share one byte count, from which the handler finds the
// span of a key or value by looking back in the text. The count therefore has to be used during
// the event, before the parser reads on.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The count lives outside the iterator because the parser works on copies of it; the pointer
    // lets them all write to the one number that the handler reads. That number must outlive the
    // parse.
    CountingIterator(const char* at, const char* start, std::size_t* read)
        : m_pAt(at), m_pStart(start), m_pRead(read) {}
    reference operator*() const { return *m_pAt; }
    CountingIterator& operator++() {
        // The count is set from the distance to the start, not added to, so it is right whichever
        // copy is advanced.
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
    std::size_t* m_pRead;
};

// What a parse error says, without nlohmann's prefix (which places it by its own count) and
// without the bytes it last read (which may be long, or not UTF-8).
std::string DescribeParseError(const std::string& what) {
    std::string out = what;
    const std::size_t column = out.find(", column ");
    if (column != std::string::npos) {
        const std::size_t colon = out.find(": ", column);
        if (colon != std::string::npos) {
            out.erase(0, colon + 2);
        }
    }
    const std::size_t lastRead = out.find("; last read: '");
    if (lastRead != std::string::npos) {
        // nlohmann names what it expected after the bytes it read; the names are short ASCII.
        std::string expected;
        // Searched from the back, since the bytes read may hold the same words, and before the
        // erase below, which drops everything from "; last read" to the end.
        const std::size_t at = out.rfind("; expected ");
        if (at != std::string::npos && at > lastRead && out.size() - at < 48) {
            expected = out.substr(at);
            for (const char c : expected) {
                // A byte above 0x7F fails one of the two tests whether char is signed or not, so a
                // tail with such a byte is dropped as a whole.
                if (c < 0x20 || c > 0x7E) {
                    expected.clear();
                    break;
                }
            }
        }
        out.erase(lastRead);
        out += expected;
    }
    return "not valid JSON: " + out;
}

// The bytes a JSON number can hold. What may stand before a number (a colon, comma, bracket or
// white space) is not among them, so a walk back over these bytes stops at the number's start.
bool IsNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The innermost container being interpreted. Containers inside a skipped value do not change it;
// they are counted in m_Skip.
enum class Level { Start, File, Variables, Variable, Values };
// What the next value is: the member whose key came last, or an element of "values".
enum class Slot {
    FileValue,
    VariablesValue,
    StrictValue,
    VariableBody,
    DocValue,
    ValuesValue,
    Element,
    Skip
};
enum class Scalar { Null, Boolean, Number, String };

// The public methods up to parse_error are the interface nlohmann's SAX parser calls; returning
// false from one ends the parse. Problems with single members return true, so that one run reports
// them all, while a parse error or a file that is not an object returns false.
class Handler {
public:
    using json = nlohmann::json;

    Handler(std::string_view text, const std::size_t& read, LoadSession& session)
        : m_Text(text), m_Read(read), m_Session(session) {}

    bool null() { return OnScalar(Scalar::Null, false, nullptr); }
    bool boolean(bool value) { return OnScalar(Scalar::Boolean, value, nullptr); }
    // The number itself is dropped: no member of the format takes one, so only its place matters,
    // for the report.
    bool number_integer(json::number_integer_t) { return OnScalar(Scalar::Number, false, nullptr); }
    bool number_unsigned(json::number_unsigned_t) {
        return OnScalar(Scalar::Number, false, nullptr);
    }
    bool number_float(json::number_float_t, const std::string&) {
        return OnScalar(Scalar::Number, false, nullptr);
    }
    bool string(std::string& value) { return OnScalar(Scalar::String, false, &value); }
    // The SAX interface requires this method, though JSON text has no binary values.
    bool binary(json::binary_t&) { return OnScalar(Scalar::Null, false, nullptr); }
    bool start_object(std::size_t) { return OnOpen(true); }
    bool start_array(std::size_t) { return OnOpen(false); }
    bool end_object() { return OnClose(); }
    bool end_array() { return OnClose(); }
    bool key(std::string& name) { return OnKey(name); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        // The parser counts the bytes it has read, the failing one included; at the end of the
        // input it counts one more.
        const std::size_t at = position > 0 ? position - 1 : 0;
        // With the one-byte input "{" the parser gives position 2, so the place is 1, the end of
        // the text, and the span is empty instead of reaching past it.
        m_Session.Report(Severity::Error, Code::NotJson, {"", at, at < m_Text.size() ? at + 1 : at},
                         DescribeParseError(error.what()));
        m_bFailed = true;
        return false;
    }

    bool Failed() const { return m_bFailed; }
    bool HasVariables() const { return m_bHasVariables; }
    bool ReportedVariables() const { return m_bReportedVariables; }
    std::size_t FileStart() const { return m_FileStart; }

private:
    // The bytes of the string, key, literal or number just read.
    std::pair<std::size_t, std::size_t> ScalarSpan(Scalar kind) const {
        std::size_t end = m_Read;
        std::size_t start = end;
        switch (kind) {
        case Scalar::String: {
            // Back from the closing quote to the opening one: the first quote not escaped by an
            // odd run of backslashes (inside a string a quote is always escaped).
            start = end >= 2 ? end - 2 : 0;
            while (start > 0) {
                if (m_Text[start] == '"') {
                    std::size_t slashes = 0;
                    while (slashes < start && m_Text[start - 1 - slashes] == '\\') {
                        ++slashes;
                    }
                    if (slashes % 2 == 0) {
                        break;
                    }
                }
                --start;
            }
            break;
        }
        case Scalar::Number:
            // For 12 followed by a comma the count is 3 and the byte at 2 is the comma, so the end
            // moves back to 2. When the number ends the input, the last byte read is a digit and
            // the end stays.
            if (end > 0 && !IsNumberByte(m_Text[end - 1])) {
                --end;
            }
            start = end;
            while (start > 0 && IsNumberByte(m_Text[start - 1])) {
                --start;
            }
            break;
        case Scalar::Null:
        case Scalar::Boolean:
            // The literals are all lower-case letters, and what stands before one in JSON is not a
            // letter.
            while (start > 0 && m_Text[start - 1] >= 'a' && m_Text[start - 1] <= 'z') {
                --start;
            }
            break;
        }
        return {start, end};
    }
    Member ValueMember(Scalar kind) const {
        const auto [start, end] = ScalarSpan(kind);
        return {m_Key, start, end};
    }
    // The bracket just read.
    Member BracketMember() const {
        const std::size_t start = m_Read > 0 ? m_Read - 1 : 0;
        return {m_Key, start, m_Read};
    }
    std::string ElementKey() const { return m_ValuesKey + "/" + std::to_string(m_Element); }

    void WrongType(Slot slot, const Member& where) {
        switch (slot) {
        case Slot::VariablesValue:
            m_Session.Report(Severity::Error, Code::NoVariables, where,
                             "\"variables\" must be an object of variables");
            // Keeps ReadJson from reporting NoVariables a second time for the same file.
            m_bReportedVariables = true;
            break;
        case Slot::StrictValue:
            m_Session.Report(Severity::Error, Code::BadStrict, where,
                             "\"strict\" must be true or false; ignored");
            break;
        case Slot::VariableBody:
            m_Session.Report(Severity::Error, Code::BadDeclaration, where,
                             "the declaration of " + m_VariableName +
                                 " must be an object (with \"doc\" and \"values\"); the variable "
                                 "is declared without them");
            break;
        case Slot::DocValue:
            m_Session.Report(Severity::Error, Code::BadDoc, where,
                             "\"doc\" must be a string; ignored");
            break;
        case Slot::ValuesValue:
            m_Session.Report(Severity::Error, Code::BadValues, where,
                             "\"values\" must be an array of strings; ignored");
            break;
        case Slot::Element:
            m_Session.Report(Severity::Error, Code::BadValue, where,
                             "a value must be a string; ignored");
            break;
        case Slot::FileValue:
        // A skipped value gets no report here. OnScalar and OnOpen still pass it through this
        // method, so that they need no case of their own for it.
        case Slot::Skip:
            break;
        }
    }

    bool NotAnObject(std::size_t start, std::size_t end) {
        m_Session.Report(Severity::Error, Code::NotAnObject, {"", start, end},
                         "the file must hold one JSON object, with a \"variables\" object");
        m_bFailed = true;
        return false;
    }

    // Takes a value that is not a container. `truth` counts only for a Boolean, and `text` is null
    // unless the kind is String, so it is read only after the kind is checked.
    bool OnScalar(Scalar kind, bool truth, const std::string* text) {
        if (m_Skip > 0) {
            return true;
        }
        if (m_Level == Level::Start) {
            const auto [start, end] = ScalarSpan(kind);
            return NotAnObject(start, end);
        }
        const Slot slot = m_Slot;
        if (slot == Slot::Element) {
            // The key is made before the number goes up, and both happen whatever the element's
            // type. In ["a", 3, "b"] the 3 is reported under /1 and "b" is still added under /2.
            m_Key = ElementKey();
            ++m_Element;
        }
        if (slot == Slot::StrictValue && kind == Scalar::Boolean) {
            m_Session.SetStrict(truth);
        } else if (slot == Slot::DocValue && kind == Scalar::String) {
            m_Session.SetDoc(*text);
        } else if (slot == Slot::Element && kind == Scalar::String) {
            m_Session.AddValue(*text, ValueMember(kind));
        } else {
            WrongType(slot, ValueMember(kind));
        }
        return true;
    }

    bool OnOpen(bool object) {
        // Every bracket inside a skipped value is counted, so that its own closing bracket is
        // known. For "doc": [[1], 2] the count goes 1, 2, 1, 0, and the next key is handled as
        // usual.
        if (m_Skip > 0) {
            ++m_Skip;
            return true;
        }
        if (m_Level == Level::Start) {
            if (!object) {
                return NotAnObject(m_Read - 1, m_Read);
            }
            // Kept for ReadJson, which places a missing "variables" at this opening brace.
            m_FileStart = m_Read - 1;
            m_Level = Level::File;
            return true;
        }
        const Slot slot = m_Slot;
        if (slot == Slot::Element) {
            m_Key = ElementKey();
            ++m_Element;
        }
        if (object && slot == Slot::VariablesValue) {
            m_bHasVariables = true;
            m_Level = Level::Variables;
        } else if (object && slot == Slot::VariableBody) {
            // The two flags belong to one variable's object; left set, they would make the next
            // variable's "doc" or "values" a duplicate.
            m_bDoc = false;
            m_bValues = false;
            m_Level = Level::Variable;
        } else if (!object && slot == Slot::ValuesValue) {
            m_ValuesKey = m_Key;
            m_ValuesStart = m_Read - 1;
            m_Element = 0;
            m_Level = Level::Values;
            // No key comes before an array's elements, so the slot is set here and holds for all
            // of them. It goes out of use at the closing bracket, as the next value of the
            // enclosing object has a key that sets it anew.
            m_Slot = Slot::Element;
        } else {
            WrongType(slot, BracketMember());
            m_Skip = 1;
        }
        return true;
    }

    bool OnClose() {
        if (m_Skip > 0) {
            --m_Skip;
            return true;
        }
        switch (m_Level) {
        case Level::Values:
            // Elements of the wrong type were counted too, so [3] is not taken as empty; only []
            // is.
            if (m_Element == 0) {
                m_Session.EmptyValues({m_ValuesKey, m_ValuesStart, m_Read});
            }
            m_Level = Level::Variable;
            break;
        case Level::Variable:
            m_Level = Level::Variables;
            break;
        case Level::Variables:
        case Level::File:
            m_Level = Level::File;
            break;
        case Level::Start:
            break;
        }
        return true;
    }

    bool OnKey(const std::string& name) {
        if (m_Skip > 0) {
            return true;
        }
        const auto [start, end] = ScalarSpan(Scalar::String);
        switch (m_Level) {
        case Level::File:
            m_Key = PointerTo("", name);
            if (name == "variables" || name == "strict") {
                // The flag records that the key was seen, not that its value was good: after
                // "variables": [] a later "variables": {} is still a duplicate and is skipped.
                bool& seen = name == "variables" ? m_bVariablesKey : m_bStrictKey;
                m_Slot = seen ? Duplicate(name, start, end)
                              : (name == "variables" ? Slot::VariablesValue : Slot::StrictValue);
                seen = true;
            } else {
                m_Slot = Unknown(name, start, end);
            }
            break;
        case Level::Variables:
            m_Key = PointerTo("/variables", name);
            m_VariableKey = m_Key;
            m_VariableName = name;
            // The variable begins at its key, before its value is known, so a body of the wrong
            // type leaves it declared. SetDoc, AddValue and CurrentKind name no variable and rely
            // on this call having come first.
            m_Slot = m_Session.BeginVariable(name, {m_Key, start, end}) ? Slot::VariableBody
                                                                        : Slot::Skip;
            break;
        case Level::Variable:
            m_Key = PointerTo(m_VariableKey, name);
            if (name == "doc") {
                m_Slot = m_bDoc ? Duplicate(name, start, end) : Slot::DocValue;
                m_bDoc = true;
            } else if (name == "values") {
                if (m_bValues) {
                    m_Slot = Duplicate(name, start, end);
                } else if (m_Session.CurrentKind() == Kind::Numeric) {
                    // Reported at the key, and the value is skipped whatever its type, so its
                    // elements bring no further reports.
                    m_Session.ValuesOnNumeric({m_Key, start, end});
                    m_Slot = Slot::Skip;
                } else {
                    m_Slot = Slot::ValuesValue;
                }
                m_bValues = true;
            } else {
                m_Slot = Unknown(name, start, end);
            }
            break;
        case Level::Start:
        case Level::Values:
            break;
        }
        return true;
    }

    Slot Duplicate(const std::string& name, std::size_t start, std::size_t end) {
        m_Session.Report(Severity::Error, Code::DuplicateKey, {m_Key, start, end},
                         "the key \"" + name + "\" is given twice; the first is kept");
        return Slot::Skip;
    }
    Slot Unknown(const std::string& name, std::size_t start, std::size_t end) {
        m_Session.Report(Severity::Warning, Code::UnknownKey, {m_Key, start, end},
                         "unknown key \"" + name + "\"; ignored");
        return Slot::Skip;
    }

    std::string_view m_Text;
    // A reference to the count in ReadJson, not a copy, so it shows how far the parser has read at
    // each event.
    const std::size_t& m_Read;
    LoadSession& m_Session;
    Level m_Level = Level::Start;
    Slot m_Slot = Slot::FileValue;
    // Containers open inside a value being skipped.
    std::size_t m_Skip = 0;
    // The JSON Pointer of the member whose value comes next.
    std::string m_Key;
    // Kept apart from m_Key, which each member inside the variable overwrites; the members'
    // pointers are built from this one.
    std::string m_VariableKey;
    std::string m_VariableName;
    std::string m_ValuesKey;
    std::size_t m_ValuesStart = 0;
    std::size_t m_Element = 0;
    std::size_t m_FileStart = 0;
    bool m_bVariablesKey = false;
    bool m_bStrictKey = false;
    bool m_bDoc = false;
    bool m_bValues = false;
    bool m_bHasVariables = false;
    bool m_bReportedVariables = false;
    bool m_bFailed = false;
};

} // namespace

LoadResult ReadJson(std::string_view json, const std::string& fileName) {
    LoadSession session(fileName, json);
    std::size_t read = 0;
    Handler handler(json, read, session);
    const char* const start = json.data();
    // The result is not used, because each way to a false return that starts in the handler sets
    // m_bFailed.
    nlohmann::json::sax_parse(CountingIterator(start, start, &read),
                              CountingIterator(start + json.size(), start, &read), &handler);
    if (handler.Failed()) {
        return session.Finish(false);
    }
    // Both are false only when the key is absent: a "variables" of the wrong type has been
    // reported already. The report has to come before Finish, which ends the session.
    if (!handler.HasVariables() && !handler.ReportedVariables()) {
        const std::size_t at = handler.FileStart();
        session.Report(Severity::Error, Code::NoVariables, {"/variables", at, at + 1},
                       "the file has no \"variables\" object");
    }
    return session.Finish(handler.HasVariables());
}

} // namespace cexpr_declarations::detail
