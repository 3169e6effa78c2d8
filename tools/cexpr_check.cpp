// cexpr-check: checks each expression given as an argument and prints its record, with the text
// and a caret under the position when the text has an error. Exits 0 when every text is well
// formed, 1 when some text has an error, 2 on a usage error.
#include "cexpr.h"

#include <cstdio>
#include <string>

namespace {

const char* Describe(C_Expr_Error::C_Expr_ErrorType code) {
    switch (code) {
    case C_Expr_Error::ERR_NONE:
        return "well formed";
    case C_Expr_Error::ERR_NOT_EXPECTED:
        return "the keyword NOT was expected";
    case C_Expr_Error::ERR_CBRA_EXPECTED:
        return "a closing bracket %%CBRA%% was expected";
    case C_Expr_Error::ERR_OBRA_EXPECTED:
        return "an opening bracket %%OBRA%% was expected";
    case C_Expr_Error::ERR_TYPE_MISMATCH:
        return "an operand or operator of the wrong kind for its place";
    case C_Expr_Error::ERR_UNEXPECTED_TOKEN:
        return "this token cannot start or continue an operand here";
    case C_Expr_Error::ERR_WORD_DELIMITER:
        return "a word must be enclosed in %% delimiters";
    case C_Expr_Error::ERR_NUMBER_FORMAT:
        return "a number may hold at most one dot";
    }
    return "unknown error";
}

// Prints the text with control bytes shown as '?', so that the caret line stays aligned byte for
// byte.
void PrintText(const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    std::printf("  %s\n", shown.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cexpr-check EXPRESSION...\n");
        return 2;
    }
    C_Expr_Interpreter interpreter(nullptr);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string text = argv[i];
        const C_Expr_Error record = interpreter.CheckSyntax(text);
        const int code = record.GetErrorType();
        const int pos = record.GetErrorPos();
        std::printf("<arg %d>: code %d, position %d: %s\n", i, code, pos,
                    Describe(record.GetErrorType()));
        if (code != C_Expr_Error::ERR_NONE) {
            status = 1;
            PrintText(text);
            std::printf("  %*s^\n", pos, "");
        }
    }
    return status;
}
