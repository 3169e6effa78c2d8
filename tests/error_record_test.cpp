// Tests of the error record on its own: what a new record holds, that the code and the position
// are independent fields stored exactly as given, how records copy, and the layout of the plain
// description that C_Expr_ExpressionCheck returns to hosts that read it as two 32-bit fields.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Err = C_Expr_Error;
using Code = Err::C_Expr_ErrorType;

// The codes are part of the interface: hosts compare against the numbers.
static_assert(Err::ERR_NONE == 0 && Err::ERR_NOT_EXPECTED == 1 && Err::ERR_CBRA_EXPECTED == 2 &&
                  Err::ERR_OBRA_EXPECTED == 3 && Err::ERR_TYPE_MISMATCH == 4 &&
                  Err::ERR_UNEXPECTED_TOKEN == 5 && Err::ERR_WORD_DELIMITER == 6 &&
                  Err::ERR_NUMBER_FORMAT == 7,
              "error codes");
// A compiler or build option that gave the enum a narrower type would stop the build here, before
// any host could read a shifted position.
static_assert(sizeof(Code) == sizeof(std::int32_t) && sizeof(int) == sizeof(std::int32_t),
              "the code and the position are 32 bits wide");
// A virtual function would put a hidden pointer into each record, so the size check that follows
// would fail too; this one names the cause.
static_assert(!std::is_polymorphic<C_Expr_Error>::value, "the record has no virtual operations");
// Two times 4 gives 8 bytes, which leaves no room for a third member or for padding.
static_assert(sizeof(C_Expr_Error) == 2 * sizeof(std::int32_t), "the record holds two fields");

// The description is read field by field by hosts: code first, then position, nothing else.
static_assert(std::is_standard_layout<C_Expr_ErrorDescription>::value &&
                  std::is_trivially_copyable<C_Expr_ErrorDescription>::value,
              "plain structure");
// Size alone cannot tell an enum from an int or a signed field from an unsigned one, so the exact
// types are pinned as well.
static_assert(std::is_same<decltype(C_Expr_ErrorDescription::ErrorType), Code>::value &&
                  std::is_same<decltype(C_Expr_ErrorDescription::ErrorPos), int>::value,
              "field types");
// offsetof is reliable here because the structure was asserted to be standard layout above.
static_assert(sizeof(C_Expr_ErrorDescription) == 8 &&
                  offsetof(C_Expr_ErrorDescription, ErrorType) == 0 &&
                  offsetof(C_Expr_ErrorDescription, ErrorPos) == 4,
              "two 32-bit fields in order");

// Both checks are non-fatal, so a mismatch in the code does not hide one in the position. Failures
// are reported at these lines, not at the caller's, which is why the loop over many values adds a
// trace before calling it.
void ExpectRecord(const C_Expr_Error& e, Code code, int pos) {
    EXPECT_EQ(e.GetErrorType(), code);
    EXPECT_EQ(e.GetErrorPos(), pos);
}

TEST(ErrorRecord, NewRecordHoldsNoError) {
    C_Expr_Error e;
    // The position starts at -1 because 0 is a real position, that of the first character.
    ExpectRecord(e, Err::ERR_NONE, -1);
    EXPECT_FALSE(e.Error());
}

TEST(ErrorRecord, SettersLeaveTheOtherField) {
    C_Expr_Error e;
    e.SetErrorType(Err::ERR_TYPE_MISMATCH);
    ExpectRecord(e, Err::ERR_TYPE_MISMATCH, -1);
    EXPECT_TRUE(e.Error());

    e.SetErrorPos(17);
    ExpectRecord(e, Err::ERR_TYPE_MISMATCH, 17);

    // Clearing the code keeps 17, so a record can hold ERR_NONE together with an old position;
    // resetting it fully takes both setters.
    e.SetErrorType(Err::ERR_NONE);
    ExpectRecord(e, Err::ERR_NONE, 17);
    EXPECT_FALSE(e.Error());

    e.SetErrorPos(-1);
    ExpectRecord(e, Err::ERR_NONE, -1);
}

TEST(ErrorRecord, ErrorLooksAtTheCodeOnly) {
    struct Case {
        Code code;
        int pos;
        bool error;
    };
    // ERR_NONE at 0 and 42 would expose an Error() that looked at the position, and errors at -1
    // would expose it from the other side. The code -1 exposes a test for "greater than zero" in
    // place of "not ERR_NONE".
    const std::vector<Case> cases = {
        {Err::ERR_NONE, -1, false},         {Err::ERR_NONE, 0, false},
        {Err::ERR_NONE, 42, false},         {Err::ERR_NOT_EXPECTED, -1, true},
        {Err::ERR_CBRA_EXPECTED, 10, true}, {Err::ERR_OBRA_EXPECTED, 0, true},
        {Err::ERR_TYPE_MISMATCH, -1, true}, {Err::ERR_UNEXPECTED_TOKEN, 9, true},
        {Err::ERR_WORD_DELIMITER, 0, true}, {Err::ERR_NUMBER_FORMAT, INT_MAX, true},
        {static_cast<Code>(-1), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(static_cast<int>(c.code)) + " pos " +
                     std::to_string(c.pos));
        C_Expr_Error e;
        e.SetErrorType(c.code);
        e.SetErrorPos(c.pos);
        EXPECT_EQ(e.Error(), c.error);
    }
}

TEST(ErrorRecord, StoresAnyValueUnchanged) {
    // 8 is the first value past the named codes. With seven codes and seven positions the loops
    // try 49 pairs, and a setter that clamped or rejected a value would fail.
    const std::vector<Code> codes = {Err::ERR_NONE,
                                     Err::ERR_NUMBER_FORMAT,
                                     static_cast<Code>(8),
                                     static_cast<Code>(-1),
                                     static_cast<Code>(1000),
                                     static_cast<Code>(INT_MIN),
                                     static_cast<Code>(INT_MAX)};
    const std::vector<int> positions = {INT_MIN, -2, -1, 0, 1, 4096, INT_MAX};
    for (const Code code : codes) {
        for (const int pos : positions) {
            SCOPED_TRACE("code " + std::to_string(static_cast<int>(code)) + " pos " +
                         std::to_string(pos));
            C_Expr_Error e;
            // The position goes in first, so a code setter that reset it would be noticed.
            e.SetErrorPos(pos);
            e.SetErrorType(code);
            ExpectRecord(e, code, pos);
        }
    }
}

TEST(ErrorRecord, AssignmentCopiesBothFieldsAndLeavesTheSource) {
    C_Expr_Error source;
    source.SetErrorType(Err::ERR_CBRA_EXPECTED);
    source.SetErrorPos(10);

    // The target starts with other values in both fields, so one left out of the copy would still
    // show 6 or 3.
    C_Expr_Error target;
    target.SetErrorType(Err::ERR_WORD_DELIMITER);
    target.SetErrorPos(3);
    // Comparing addresses proves that the assignment returns the target itself, as chained
    // assignments need, and not another record with equal contents.
    C_Expr_Error& returned = (target = source);
    EXPECT_EQ(&returned, &target);
    ExpectRecord(target, Err::ERR_CBRA_EXPECTED, 10);
    ExpectRecord(source, Err::ERR_CBRA_EXPECTED, 10);

    // A new record assigned over one that holds an error clears both fields.
    target = C_Expr_Error();
    ExpectRecord(target, Err::ERR_NONE, -1);
    EXPECT_FALSE(target.Error());

    // The copy is a value of its own.
    source.SetErrorPos(99);
    EXPECT_EQ(target.GetErrorPos(), -1);
}

TEST(ErrorRecord, CopyConstructionCopiesBothFields) {
    C_Expr_Error source;
    source.SetErrorType(Err::ERR_NUMBER_FORMAT);
    // 0 differs from the -1 of a new record, so a copy that left the position at its default would
    // be caught.
    source.SetErrorPos(0);

    const C_Expr_Error copy(source);
    ExpectRecord(copy, Err::ERR_NUMBER_FORMAT, 0);

    // Both source fields change, to 0 and 5, while the copy must stay at 7 and 0.
    source.SetErrorType(Err::ERR_NONE);
    source.SetErrorPos(5);
    ExpectRecord(copy, Err::ERR_NUMBER_FORMAT, 0);
}

TEST(ErrorDescription, HoldsTheCodeThenThePosition) {
    // The braces rely on the field order: were the two swapped, 10 would not convert to the enum
    // and this line would not compile.
    const C_Expr_ErrorDescription d{Err::ERR_CBRA_EXPECTED, 10};
    const C_Expr_ErrorDescription copy = d;
    EXPECT_EQ(copy.ErrorType, Err::ERR_CBRA_EXPECTED);
    EXPECT_EQ(copy.ErrorPos, 10);
}

} // namespace
