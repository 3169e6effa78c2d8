// The message reader against the JSON library's own parser: the same verdict and the same value
// for a table of edge cases and for many seeded mutations of messages, and a nesting depth that
// a recursive reader could not take.
//
// SPDX-License-Identifier: MIT
#include "json_read.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Whether both readers agree on `text`: both refuse it, or both read the same value. A number
// past the range of doubles, at which the library stops, is read as an infinity (tested below).
void ExpectSameAsLibrary(const std::string& text) {
    Json ours;
    const bool read = cexpr_lsp::ReadJson(text, ours);
    Json theirs;
    try {
        theirs = Json::parse(text);
    } catch (const Json::out_of_range&) {
        return;
    } catch (const Json::parse_error&) {
        theirs = Json(Json::value_t::discarded);
    }
    ASSERT_EQ(read, !theirs.is_discarded()) << text;
    if (read) {
        EXPECT_EQ(ours, theirs) << text;
        // The same types too: an integer stays signed or unsigned as the library has it.
        EXPECT_EQ(ours.dump(), theirs.dump()) << text;
    }
}

TEST(JsonRead, AgreesWithTheLibraryOnEdgeCases) {
    const std::vector<std::string> cases = {
        "",
        " ",
        "null",
        "true",
        "false",
        "nul",
        "truex",
        "0",
        "-0",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "1e+",
        "1E-2",
        "-1.5e3",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "1e300",
        "\"\"",
        "\"a\\\"b\"",
        "\"\\u0000\"",
        "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"\\ud83dx\"",
        "\"\\u12\"",
        "\"\\x\"",
        "\"a\nb\"",
        "\"\x7f\"",
        "\"\xc3\xa9\"",
        "\"\xc3\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xc0\xaf\"",
        "\"\\\\\"",
        "\"\\\\\\\"\"",
        "\"unterminated",
        "[]",
        "[1,]",
        "[,1]",
        "[1 2]",
        "{}",
        "{\"a\":1,}",
        "{\"a\"1}",
        "{1:2}",
        "{\"a\":1,\"a\":2}",
        " [ 1 , { } ] ",
        "[1]x",
        "[1]]",
        "{\"a\":[{\"b\":null}]}",
        "\t\r\n1\t\r\n",
        "\"\\/\\b\\f\\n\\r\\t\"",
        "[\"01234567\\\"89abcdef\",\"0123456789abcdef\\u00e9\"]",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        ExpectSameAsLibrary(text);
    }
}

TEST(JsonRead, AgreesWithTheLibraryOnMutatedMessages) {
    const std::vector<std::string> seeds = {
        R"({"jsonrpc":"2.0","id":1,"method":"textDocument/didOpen","params":{"textDocument":)"
        R"({"uri":"file:///a.cexpr","languageId":"cexpr","version":3,"text":"%%OBRA%% 1\n)"
        R"(\u00e9\ud83d\ude00 \"q\" \\ end"}}})",
        R"([{"a":[1,-2.5e-3,true,false,null],"b":{"c":"\t\u001f"}},"日本",18446744073709551615])",
    };
    const std::string alphabet = "{}[]\",:\\u0123456789abcdefe+-. \t\n\x01\x7f\xc3\xa9\xf0\x9f";
    std::mt19937 random(20261223);
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            case 1:
                if (at < text.size()) {
                    text.erase(at, 1);
                }
                break;
            default:
                if (at < text.size()) {
                    text[at] = alphabet[random() % alphabet.size()];
                }
                break;
            }
        }
        SCOPED_TRACE(text);
        ExpectSameAsLibrary(text);
        if (HasFailure()) {
            return;
        }
    }
}

TEST(JsonRead, DeepNestingAndLongStrings) {
    const std::size_t depth = 1000000;
    Json value;
    ASSERT_TRUE(cexpr_lsp::ReadJson(std::string(depth, '[') + std::string(depth, ']'), value));
    EXPECT_FALSE(cexpr_lsp::ReadJson(std::string(depth, '[') + std::string(depth - 1, ']'), value));
    const std::string text(1 << 20, 'x');
    ASSERT_TRUE(cexpr_lsp::ReadJson("\"" + text + "\"", value));
    EXPECT_EQ(value.get_ref<const std::string&>(), text);
}

TEST(JsonRead, ALongMemberStringReadInPlaceIsTheLibrarysValue) {
    std::string big;
    while (big.size() < (std::size_t{2} << 20)) {
        big += R"(a\"b\u00e9\ud83d\ude00 \\ \n)";
    }
    const std::string s = "\"" + big + "\"";
    const std::vector<std::string> cases = {
        "{\"t\":" + s + "}",
        "{\"a\":[{\"t\":" + s + "}],\"b\":1}",
        "[" + s + "]",
        "{\"t\":" + s + ",\"t\":\"y\"}",
        "{\"t\":" + s + ",\"t\":" + s + "}",
        "{\"a\":{\"t\":" + s + "},\"a\":2}",
        "{\"a\":[{\"t\":" + s + "}],\"a\":null}",
        "{\"t\":" + s + ",\"u\":" + s + "}",
        "{\"t\":" + s + "} x",
        "{\"t\":" + s.substr(0, s.size() - 1) + "}",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::string taken = cases[i];
        Json ours;
        const bool read = cexpr_lsp::ReadJson(std::move(taken), ours);
        const Json theirs = Json::parse(cases[i], nullptr, false);
        ASSERT_EQ(read, !theirs.is_discarded());
        if (read) {
            EXPECT_TRUE(ours == theirs);
        }
    }
}

TEST(JsonRead, NumbersOutOfTheDoubleRangeAreInfinite) {
    // The library refuses them; the server reads them and answers that they are out of range.
    Json value;
    ASSERT_TRUE(cexpr_lsp::ReadJson("[1e400,-1e400,1e-400]", value));
    EXPECT_EQ(value[0].get<double>(), HUGE_VAL);
    EXPECT_EQ(value[1].get<double>(), -HUGE_VAL);
    EXPECT_EQ(value[2].get<double>(), 0.0);
}

} // namespace
