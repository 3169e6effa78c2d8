# Type stubs of the cexpr module.
#
# SPDX-License-Identifier: MIT
import enum
import os
from typing import Iterator, List, Mapping, NamedTuple, Optional, Tuple, TypeVar, Union

__version__: str
VERSION: Tuple[int, int, int]
ENDED_EARLY_MESSAGE: str

Text = Union[str, bytes]

class ErrorType(enum.IntEnum):
    ERR_NONE = 0
    ERR_NOT_EXPECTED = 1
    ERR_CBRA_EXPECTED = 2
    ERR_OBRA_EXPECTED = 3
    ERR_TYPE_MISMATCH = 4
    ERR_UNEXPECTED_TOKEN = 5
    ERR_WORD_DELIMITER = 6
    ERR_NUMBER_FORMAT = 7

class TokenKind(enum.IntEnum):
    TOKEN_MULT = 0
    TOKEN_DIV = 1
    TOKEN_IMULT = 2
    TOKEN_IDIV = 3
    TOKEN_MOD = 4
    TOKEN_ADD = 5
    TOKEN_SUB = 6
    TOKEN_EQU = 7
    TOKEN_DIFF = 8
    TOKEN_GT = 9
    TOKEN_LT = 10
    TOKEN_LE = 11
    TOKEN_GE = 12
    TOKEN_AND = 13
    TOKEN_OR = 14
    TOKEN_XOR = 15
    TOKEN_NOT = 16
    TOKEN_OBRA = 17
    TOKEN_CBRA = 18
    TOKEN_NUMVAR = 19
    TOKEN_TEXTVAR = 20
    TOKEN_NUMBER = 21
    TOKEN_TEXT = 22
    TOKEN_END = 24
    TOKEN_NONE = 25

class VarType(enum.IntEnum):
    VARTYPE_LVF = 0
    VARTYPE_GVF = 1
    VARTYPE_LBB = 2
    VARTYPE_LBT = 3
    VARTYPE_GBB = 4
    VARTYPE_GBT = 5
    VARTYPE_NONE = 6

class CheckResult(NamedTuple):
    """The result of checking or running one expression text."""

    code: ErrorType
    name: str
    position: int
    message: str
    ok: bool
    offending: Optional[Tuple[int, int]]
    ended_at: Optional[int]
    @property
    def findings(self) -> Tuple[Finding, ...]:
        """What the declared variables find in the text; not part of the tuple."""

class Token(NamedTuple):
    """A token as an evaluator receives it; text is str or bytes like the text checked."""

    text: Text
    kind: TokenKind
    var_type: VarType
    start: int
    end: int

class Variable(NamedTuple):
    """A variable that an expression uses, by its full name."""

    name: Text
    kind: TokenKind
    var_type: VarType
    start: int
    end: int

def check(text: Text, /, *, declarations: Optional[Declarations] = ...,
          strict: bool = ...) -> CheckResult: ...
def tokens(text: Text, /) -> List[Token]: ...
def variables(text: Text, /) -> List[Variable]:
    """The variables of the tokens the parse read, each once, in order of first use: for a text
    with an error up to and including the offending token; a token read past a complete
    expression does not count."""
def str_index(text: str, offset: int) -> int: ...
def is_skipped_line(expression: Text, /) -> bool: ...
def line_expression(line: Text, /) -> Text: ...

Verdict = Union[None, int, ErrorType, Tuple[int, int]]

class Semanter:
    def initialise(self) -> None: ...
    def add_token(self, text: Text, kind: TokenKind, var_type: VarType) -> None: ...
    def evaluate(self) -> Verdict: ...

class Interpreter:
    def __init__(self, semanter: Optional[Semanter] = ...) -> None: ...
    def evaluate(self, text: Text) -> CheckResult: ...
    def check_syntax(self, text: Text) -> CheckResult: ...
    @property
    def semanter(self) -> Optional[Semanter]: ...
    @property
    def result(self) -> CheckResult: ...

HAS_DECLARATIONS: bool

class Finding(NamedTuple):
    """What the declared variables find in a text; suggestion is str or bytes like the text."""

    severity: str
    code: str
    message: str
    span: Tuple[int, int]
    suggestion: Optional[Text]
    @property
    def message_bytes(self) -> bytes:
        """The message's exact bytes; not part of the tuple."""

class FileDiagnostic(NamedTuple):
    """A problem of a declarations file, JSON text or dict; line 0 when it has no place."""

    severity: str
    code: str
    message: str
    file: str
    pointer: str
    line: int
    column: int
    end_line: int
    end_column: int
    span: Optional[Tuple[int, int]]

class DeclaredVariable(NamedTuple):
    """A variable that a set of declarations declares."""

    name: str
    kind: TokenKind
    var_type: VarType
    doc: str
    values: Optional[Tuple[str, ...]]

class DeclarationsError(Exception):
    message: str
    diagnostics: Tuple[FileDiagnostic, ...]
    code: str
    def __init__(self, message: str, diagnostics: Tuple[FileDiagnostic, ...],
                 code: str) -> None: ...

_Default = TypeVar("_Default")
FilePath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
DeclarationsDict = Mapping[str, object]

class Declarations:
    def __init__(self) -> None: ...
    @staticmethod
    def load(path: FilePath) -> Declarations: ...
    @staticmethod
    def from_json(text: Text, name: str = ...) -> Declarations: ...
    @staticmethod
    def from_dict(declarations: DeclarationsDict, name: str = ...) -> Declarations: ...
    @property
    def strict(self) -> bool: ...
    @property
    def source(self) -> str: ...
    @property
    def diagnostics(self) -> Tuple[FileDiagnostic, ...]: ...
    @property
    def variables(self) -> Tuple[DeclaredVariable, ...]: ...
    def get(self, name: Text,
            default: _Default = ...) -> Union[DeclaredVariable, _Default, None]: ...
    def __len__(self) -> int: ...
    def __contains__(self, name: Text) -> bool: ...
    def __getitem__(self, name: Text) -> DeclaredVariable: ...
    def __iter__(self) -> Iterator[DeclaredVariable]: ...

def find_declarations_file(folder: Optional[FilePath] = ...) -> Optional[str]: ...

HAS_EVALUATOR: bool

class Failure(enum.IntEnum):
    SYNTAX = 0
    UNKNOWN_VARIABLE = 1
    DIVISION_BY_ZERO = 2
    WRONG_KIND = 3
    LEFTOVER_TOKENS = 4
    NOT_A_NUMBER = 5

class EvaluationError(Exception):
    message: str
    failure: Failure
    code: ErrorType
    position: int
    token: int
    span: Optional[Tuple[int, int]]
    message_bytes: bytes
    def __init__(self, message: str, failure: Failure, code: ErrorType, position: int,
                 token: int, span: Optional[Tuple[int, int]],
                 message_bytes: Optional[bytes] = ...) -> None: ...

Value = Union[float, str, bytes, bool]
VariableValues = Optional[Mapping[Text, Union[Value, int]]]

class Role(enum.IntEnum):
    NUMBER = 0
    TEXT = 1
    VARIABLE = 2
    OPERATOR = 3
    NOT = 4
    BRACKET = 5
    LEFTOVER = 6

class Outcome(enum.IntEnum):
    COMPUTED = 0
    FAILED = 1
    NOT_EVALUATED = 2

class ValueKind(enum.IntEnum):
    NUMBER = 0
    TEXT = 1
    TRUTH = 2

class Part(NamedTuple):
    """A sub-expression of an explained evaluation; indexes are into Explanation.parts."""

    token: int
    role: Role
    kind: TokenKind
    span: Tuple[int, int]
    extent: Tuple[int, int]
    value_kind: Optional[ValueKind]
    outcome: Outcome
    value: Optional[Value]
    failure: Optional[Failure]
    decided: bool
    condition: bool
    left: int
    right: int
    parent: int

class Explanation:
    """An explained evaluation: the result as evaluate gives it, and every part's value."""

    @property
    def ok(self) -> bool: ...
    @property
    def value(self) -> Optional[Value]: ...
    @property
    def error(self) -> Optional[EvaluationError]: ...
    def result(self) -> Value: ...
    @property
    def parts(self) -> Tuple[Part, ...]: ...
    @property
    def root(self) -> int: ...
    @property
    def failed(self) -> int: ...
    def render(self) -> Text:
        """What `cexpr eval --explain` prints: the text, the values under it, the verdict."""
    def __len__(self) -> int: ...

class Program:
    def evaluate(self, variables: VariableValues = ...) -> Value: ...
    def explain(self, variables: VariableValues = ...) -> Explanation: ...
    @property
    def variables(self) -> List[Text]: ...

def compile(text: Text, *, declarations: Optional[Declarations] = ...) -> Program: ...
def evaluate(text: Text, variables: VariableValues = ...) -> Value: ...
def explain(text: Text, variables: VariableValues = ...) -> Explanation: ...
