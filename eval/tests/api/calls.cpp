// Calls of the component's interface, compiled one case at a time by compile_check.cmake: with
// no case defined the file must compile; each CEXPR_COMPILES_* case must compile, each
// CEXPR_FAILS_* case must not, with the message its test expects. Never linked or run.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

void Calls(const cexpr_eval::Program& program) {
    std::vector<cexpr_eval::Value> values{1, 2};
    (void)program.Evaluate(values);
#if defined(CEXPR_COMPILES_BRACED_MAP)
    // The most natural calls take a map.
    (void)program.Evaluate({{"LVF_speed", 3.5}});
    (void)program.Evaluate({{"LVF_speed", 3.5}, {"LBT_mode", "auto"}});
    (void)cexpr_eval::Evaluate("%%LVF_speed%%", {{"LVF_speed", 3.5}});
    (void)program.Explain({{"LVF_speed", 3.5}});
#elif defined(CEXPR_COMPILES_EMPTY_BRACES)
    (void)program.Evaluate({});
    (void)cexpr_eval::Evaluate("1", {});
    (void)cexpr_eval::Evaluate("1");
    (void)program.Evaluate();
    (void)program.Explain({});
    (void)program.Explain();
    (void)cexpr_eval::Compile("1", {});
#elif defined(CEXPR_COMPILES_LIST_AND_RESOLVER)
    (void)program.Evaluate(std::vector<cexpr_eval::Value>{1, "a"});
    (void)program.Evaluate(values.data(), values.size());
    (void)program.Evaluate([](std::string_view) { return std::optional<cexpr_eval::Value>(); });
    (void)cexpr_eval::Evaluate("1", cexpr_eval::Resolver());
    (void)program.Evaluate(cexpr_eval::Bindings(program));
    (void)program.Explain(std::vector<cexpr_eval::Value>{1, "a"});
    (void)program.Explain(values.data(), values.size());
    (void)program.Explain([](std::string_view) { return std::optional<cexpr_eval::Value>(); });
    (void)program.Explain(cexpr_eval::Bindings(program));
    (void)cexpr_eval::Compile("%%LVF_speed%%", {"LVF_speed", "LBT_mode"});
#elif defined(CEXPR_COMPILES_NUMBERS)
    (void)cexpr_eval::Value(std::int8_t{3});
    (void)cexpr_eval::Value(std::uint8_t{3});
    (void)cexpr_eval::Value(3u);
    (void)cexpr_eval::Value(2.5f);
    (void)cexpr_eval::Value(true);
    (void)cexpr_eval::Value("a");
#elif defined(CEXPR_FAILS_CHAR)
    (void)cexpr_eval::Value('a');
#elif defined(CEXPR_FAILS_CHAR_CONVERSION)
    const cexpr_eval::Value value = 'a';
    (void)value;
#elif defined(CEXPR_FAILS_WIDE_CHAR)
    (void)cexpr_eval::Value(u'a');
#elif defined(CEXPR_FAILS_BRACED_VALUES)
    // A braced list of values is not a list: write std::vector<cexpr_eval::Value>{...}.
    (void)program.Evaluate({1, 2});
#elif defined(CEXPR_FAILS_BRACED_VALUES_EXPLAINED)
    (void)program.Explain({1, 2});
#endif
}
