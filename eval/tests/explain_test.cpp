// Explained evaluations through the public interface: a table of texts with the value (or the
// failure, or none) of every part in text order and the operands that decided each logical
// operator; the structure of one condition; failures that leave parts not evaluated; every form
// of variables; copies of an explanation and what passes through it.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cexpr_eval::Kind;
using cexpr_eval::Outcome;
using cexpr_eval::Part;
using cexpr_eval::Role;
using cexpr_eval::Value;

const cexpr_eval::Variables kVariables = {
    {"LVF_speed", 3},
    {"GBB_zero", 0},
    {"LVF_inf", std::numeric_limits<double>::infinity()},
    {"LVF_nan", std::numeric_limits<double>::quiet_NaN()},
    {"LBT_mode", "auto"},
};

cexpr_eval::Program MustCompile(const std::string& text) {
    auto program = cexpr_eval::Compile(text);
    if (!program) {
        ADD_FAILURE() << text << ": " << program.error().message;
        return *cexpr_eval::Compile("1");
    }
    return std::move(*program);
}

std::string Show(const cexpr_eval::Result<Value>& r) {
    return r ? "value " + cexpr_eval::to_string(*r) : "failure " + r.error().message;
}

// Each part in text order: its value (a text quoted), "!" where the evaluation failed, "-" where
// it was not evaluated; "*" after an operand that decided its logical operator.
std::string Parts(const cexpr_eval::Explanation& e) {
    std::string out;
    for (const Part& p : e) {
        out += out.empty() ? "" : " ";
        if (p.outcome == Outcome::Failed) {
            out += "!";
        } else if (p.outcome == Outcome::NotEvaluated) {
            out += "-";
        } else if (p.kind == Kind::Text) {
            out += "\"" + std::string(p.text) + "\"";
        } else {
            out += cexpr_eval::to_string(p.value());
        }
        out += p.decided ? "*" : "";
    }
    return out;
}

struct ExplainCase {
    const char* text;
    const char* parts;
};

const ExplainCase kCases[] = {
    // AND false: its false operand decided it; true: both did.
    {"%%OBRA%% %%LVF_speed%% %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%manual%% "
     "%%CBRA%%",
     "true 3 true 2 false false* \"auto\" false \"manual\""},
    {"%%OBRA%% %%LVF_speed%% %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% "
     "%%CBRA%%",
     "true* 3 true 2 true true* \"auto\" true \"auto\""},
    // OR true: its true operand; false: both. XOR: both, whatever they are.
    {"%%LVF_speed%% %%GT%% 5 %%OR%% %%LVF_speed%% %%LT%% 4", "3 false 5 true 3 true* 4"},
    {"%%LVF_speed%% %%GT%% 5 %%OR%% %%LVF_speed%% %%LT%% 1", "3 false* 5 false 3 false* 1"},
    {"%%LVF_speed%% %%GT%% 5 %%XOR%% %%LVF_speed%% %%LT%% 4", "3 false* 5 true 3 true* 4"},
    // A chain: each AND has its own value and its own deciding operands.
    {"1 %%LT%% 2 %%AND%% %%LVF_speed%% %%GT%% 5 %%AND%% 3 %%LT%% 4",
     "1 true 2 false* 3 false* 5 false 3 true 4"},
    // NOT has no deciding operand; its value is the operand's inverse.
    {"%%NOT%% %%LVF_speed%% %%GT%% 5", "true 3 false 5"},
    // Every ADD of a join has its own text, and a bracket the text it encloses.
    {"%%a%% %%ADD%% %%LVF_speed%% %%ADD%% %%OBRA%% %%LBT_mode%% %%ADD%% 2.5 %%CBRA%%",
     "\"a\" \"a3\" 3 \"a3auto2.5\" \"auto2.5\" \"auto\" \"auto2.5\" 2.5"},
    {"%%LBT_mode%% %%EQU%% %%LBT_mode%% %%ADD%% %%LBT_mode%%",
     "\"auto\" false \"auto\" \"autoauto\" \"auto\""},
    {"%%LBT_mode%% %%ADD%% %%x%% %%EQU%% %%autox%%", "\"auto\" \"autox\" \"x\" true \"autox\""},
    // Constants are computed where they stand, not folded away.
    {"2 %%ADD%% 3 %%MULT%% 4 %%GT%% %%LVF_speed%%", "2 14 3 12 4 true 3"},
    // A failure at a variable: what follows it, in the order of the computation, has no value.
    {"1 %%ADD%% %%LVF_missing%% %%MULT%% 2 %%GT%% %%LVF_speed%%", "1 - ! - - - -"},
    {"%%LVF_speed%% %%DIV%% %%GBB_zero%% %%ADD%% 1", "3 ! 0 - -"},
    // A left-over token: the operators pending when it came are not evaluated.
    {"1 %%ADD%% 2 3", "1 - 2 !"},
    {"%%OBRA%% 1 %%CBRA%% %%CBRA%%", "1 1 !"},
    {"1 %%DIV%% 0 %%ADD%% 1 2", "1 ! 0 - - -"},
    // Kinds that do not fit: the operands are computed, the operator fails.
    {"%%NOT%% 1", "! 1"},
    {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%LVF_speed%%", "false 1 false 2 ! 3"},
    // A result that is not a number fails at the whole expression, inside its brackets.
    {"%%OBRA%% %%LVF_inf%% %%SUB%% %%LVF_inf%% %%CBRA%%", "- inf ! inf"},
    // NaN in between is a value; joined to a text it fails at that ADD.
    {"%%LVF_inf%% %%SUB%% %%LVF_inf%% %%GT%% 1", "inf nan inf false 1"},
    {"%%a%% %%ADD%% %%LVF_nan%%", "\"a\" ! nan"},
};

TEST(Explain, EveryPartHasTheValueItHadInTheEvaluation) {
    for (const ExplainCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const cexpr_eval::Program program = MustCompile(c.text);
        const cexpr_eval::Explanation e = program.Explain(kVariables);
        EXPECT_EQ(Parts(e), c.parts);
        EXPECT_EQ(Show(e.result()), Show(program.Evaluate(kVariables)));
    }
}

TEST(Explain, PartsKnowTheirOperandsAndBytes) {
    const std::string text = "%%OBRA%% %%LVF_speed%% %%GT%% 2 %%CBRA%% %%AND%% %%NOT%% "
                             "%%LBT_mode%% %%EQU%% %%auto%%";
    const cexpr_eval::Explanation e = MustCompile(text).Explain(kVariables);
    ASSERT_EQ(e.size(), 9u);
    const struct {
        Role role;
        C_Expr_Tokens type;
        int token;
        int start, end;             // the token's bytes
        int extentStart, extentEnd; // the sub-expression's
        int left, right, parent;
        bool condition;
    } expected[] = {
        {Role::Bracket, TOKEN_OBRA, 0, 0, 8, 0, 40, 2, -1, 4, false},
        {Role::Variable, TOKEN_NUMVAR, 1, 9, 22, 9, 22, -1, -1, 2, false},
        {Role::Operator, TOKEN_GT, 2, 23, 29, 9, 31, 1, 3, 0, true},
        {Role::Number, TOKEN_NUMBER, 3, 30, 31, 30, 31, -1, -1, 2, false},
        {Role::Operator, TOKEN_AND, 5, 41, 48, 0, 86, 0, 5, -1, false},
        {Role::Not, TOKEN_NOT, 6, 49, 56, 49, 86, 7, -1, 4, false},
        {Role::Variable, TOKEN_TEXTVAR, 7, 57, 69, 57, 69, -1, -1, 7, false},
        {Role::Operator, TOKEN_EQU, 8, 70, 77, 57, 86, 6, 8, 5, true},
        {Role::Text, TOKEN_TEXT, 9, 78, 86, 78, 86, -1, -1, 7, false},
    };
    for (std::size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        const Part& p = e[i];
        EXPECT_EQ(p.role, expected[i].role);
        EXPECT_EQ(p.type, expected[i].type);
        EXPECT_EQ(p.token, expected[i].token);
        EXPECT_EQ(text.substr(p.span.start, p.span.end - p.span.start),
                  text.substr(expected[i].start, expected[i].end - expected[i].start));
        EXPECT_EQ(p.extent.start, expected[i].extentStart);
        EXPECT_EQ(p.extent.end, expected[i].extentEnd);
        EXPECT_EQ(p.left, expected[i].left);
        EXPECT_EQ(p.right, expected[i].right);
        EXPECT_EQ(p.parent, expected[i].parent);
        EXPECT_EQ(p.condition, expected[i].condition);
    }
    EXPECT_EQ(e.root(), 4);
    EXPECT_EQ(e.failed(), -1);
    EXPECT_EQ(e[0].kind, Kind::Truth);
    EXPECT_EQ(e[6].kind, Kind::Text);
}

TEST(Explain, AFailureIsTheResultsAndLiesAtTheFailedPart) {
    const cexpr_eval::Program program =
        MustCompile("%%LBT_mode%% %%ADD%% %%LVF_speed%% %%EQU%% %%a1%% %%OR%% %%LVF_x%% %%LT%% 1");
    const cexpr_eval::Explanation e =
        program.Explain(cexpr_eval::Variables{{"LVF_speed", 1}, {"LBT_mode", "a"}});
    ASSERT_FALSE(e.result());
    EXPECT_EQ(e.result().error().failure, cexpr_eval::Failure::UnknownVariable);
    EXPECT_EQ(e.result().error().message, "unknown variable LVF_x");
    ASSERT_EQ(e.failed(), 6);
    EXPECT_EQ(e[6].token, e.result().error().token);
    EXPECT_EQ(Parts(e), "\"a\" \"a1\" 1 true \"a1\" - ! - -");
    EXPECT_THROW((void)e[5].value(), std::bad_optional_access);
    EXPECT_THROW((void)e[6].value(), std::bad_optional_access);
}

TEST(Explain, EveryFormOfVariablesGivesTheSame) {
    const cexpr_eval::Program program =
        MustCompile("%%OBRA%% %%LVF_speed%% %%GT%% 2 %%CBRA%% %%AND%% %%LBT_mode%% %%ADD%% %%x%% "
                    "%%EQU%% %%autox%%");
    const std::string mode = "auto";
    cexpr_eval::Bindings bindings(program);
    bindings.SetNumber(0, 3);
    bindings.SetText(1, mode);
    const std::vector<Value> list = {3, mode};
    std::vector<std::string> asked;
    const cexpr_eval::Explanation forms[] = {
        program.Explain(kVariables),
        program.Explain(bindings),
        program.Explain(list),
        program.Explain(list.data(), list.size()),
        program.Explain([&](std::string_view name) -> std::optional<Value> {
            asked.emplace_back(name);
            return kVariables.at(name);
        }),
    };
    for (const cexpr_eval::Explanation& e : forms) {
        EXPECT_EQ(Parts(e), "true* 3 true 2 true \"auto\" \"autox\" \"x\" true* \"autox\"");
        EXPECT_EQ(Show(e.result()), "value true");
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"LVF_speed", "LBT_mode"}));
    // No variables: the first read fails, as Evaluate's does; an empty resolver says so.
    EXPECT_EQ(Parts(program.Explain()), "- ! - - - - - - - -");
    EXPECT_EQ(program.Explain(cexpr_eval::Resolver()).result().error().message,
              "unknown variable LVF_speed (the resolver is empty)");
    // A value of the wrong kind fails where it is read, in every form.
    cexpr_eval::Bindings swapped(program);
    swapped.SetNumber(0, 3);
    swapped.SetNumber(1, 1);
    EXPECT_EQ(program.Explain(swapped).result().error().message,
              "LBT_mode holds a number, but its prefix names a variable that holds a text");
    EXPECT_EQ(Parts(program.Explain(std::vector<Value>{3, 1})), "true 3 true 2 - ! - - - -");
}

TEST(Explain, MisuseThrowsAsEvaluateDoesAndAResolversExceptionPassesThrough) {
    const cexpr_eval::Program program = MustCompile("%%LVF_a%% %%GT%% 1");
    const cexpr_eval::Program other = MustCompile("%%LVF_a%% %%GT%% 1");
    EXPECT_THROW((void)program.Explain(cexpr_eval::Bindings(other)), std::invalid_argument);
    EXPECT_THROW((void)program.Explain([](std::string_view) -> std::optional<Value> {
        throw std::runtime_error("store down");
    }),
                 std::runtime_error);
    EXPECT_EQ(Parts(program.Explain(cexpr_eval::Variables{{"LVF_a", 2}})), "2 true 1");
}

TEST(Explain, ACopyHasTextsOfItsOwn) {
    std::optional<cexpr_eval::Explanation> original =
        MustCompile("%%LBT_mode%% %%ADD%% %%-%% %%ADD%% %%LBT_mode%%").Explain(kVariables);
    const cexpr_eval::Explanation copy = *original;
    cexpr_eval::Explanation assigned = MustCompile("1").Explain();
    assigned = *original;
    const cexpr_eval::Explanation moved = std::move(*original);
    original.reset();
    for (const cexpr_eval::Explanation* e :
         {&copy, static_cast<const cexpr_eval::Explanation*>(&assigned), &moved}) {
        EXPECT_EQ(Parts(*e), "\"auto\" \"auto-\" \"-\" \"auto-auto\" \"auto\"");
        EXPECT_EQ((*e)[3].value(), Value("auto-auto"));
        EXPECT_EQ(Show(e->result()), "value auto-auto");
    }
}

} // namespace
