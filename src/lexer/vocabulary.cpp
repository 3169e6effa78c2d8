// The word delimiter, constructed when the library is loaded and destroyed when it is unloaded.
#include "lexer/vocabulary.h"

const std::string g_Delimiter = "%%";
