"""Checks expression texts of the cexpr language and streams their tokens to an evaluator.

    >>> import cexpr
    >>> cexpr.check("%%LVF_speed%% %%GT%% 3").ok
    True
    >>> r = cexpr.check("%%OBRA%% 1")
    >>> r.name, r.position, r.message
    ('ERR_CBRA_EXPECTED', 10, 'a closing bracket %%CBRA%% was expected before the end of the text')

A text is a str, checked as its UTF-8 bytes, or bytes. Positions and spans are byte offsets into
those bytes; str_index() turns one into an index of the str. Errors in a text are results, never
exceptions.

Declared variables (cexpr.json) check more than the syntax:

    >>> d = cexpr.Declarations.from_dict({"variables": {"LVF_speed": {}}})
    >>> r = cexpr.check("%%LVF_sped%% %%GT%% 3", declarations=d)
    >>> [(f.code, f.suggestion) for f in r.findings]
    [('unknown_variable', '%%LVF_speed%%')]

SPDX-License-Identifier: MIT
"""
import enum as _enum

from . import _cexpr

__version__ = _cexpr.__version__
VERSION = _cexpr.VERSION

ErrorType = _enum.IntEnum("ErrorType", [(n, v) for v, n in _cexpr.error_names()],
                          module=__name__)
ErrorType.__doc__ = "The library's error codes."
TokenKind = _enum.IntEnum("TokenKind", [(n, v) for v, n in _cexpr.token_names()],
                          module=__name__)
TokenKind.__doc__ = "The kinds of token (TOKEN_END and TOKEN_NONE are never delivered)."
VarType = _enum.IntEnum("VarType", [(n, v) for v, n in _cexpr.var_type_names()],
                        module=__name__)
VarType.__doc__ = ("The variable kinds, one per prefix; text literals carry VARTYPE_LBB, other "
                   "tokens the kind of the last variable or text literal before them.")

CheckResult = _cexpr.CheckResult
Token = _cexpr.Token
Variable = _cexpr.Variable
Interpreter = _cexpr.Interpreter
check = _cexpr.check
tokens = _cexpr.tokens
variables = _cexpr.variables
is_skipped_line = _cexpr.is_skipped_line
line_expression = _cexpr.line_expression

ENDED_EARLY_MESSAGE = _cexpr.ENDED_EARLY_MESSAGE


class Semanter:
    """Base class of evaluators written in Python, handed to an Interpreter.

    During Interpreter.evaluate(text) a semanter receives initialise() once, then
    add_token(text, kind, var_type) for every token as it is read (text is str or bytes, like the
    text run; kind a TokenKind; var_type a VarType), then evaluate(), only when the text parsed
    without error. evaluate() returns None for success, or an ErrorType (position -1), or a
    (code, position) pair; that becomes the run's result. This base class accepts every token.
    """

    def initialise(self):
        """Called first in every run."""

    def add_token(self, text, kind, var_type):
        """Called for every token read, in text order."""

    def evaluate(self):
        """Called after a clean parse; returns None or an error."""
        return None


_cexpr._register(ErrorType, TokenKind, VarType, Semanter)


class EvaluationError(Exception):
    """An expression that cannot be compiled or evaluated.

    Attributes: message (for people), failure (a Failure), code and position (the library's
    record for a syntax failure; ERR_UNEXPECTED_TOKEN or ERR_TYPE_MISMATCH and -1 for the
    others), token (the index of the failing token, -1 when none), span ((start, end) bytes
    of the failing token or malformed word in the text, or None) and message_bytes.

    A message may quote the expression. Where the expression's bytes are not UTF-8, message is
    the text the cexpr tool writes into JSON (each byte that is not part of well-formed UTF-8
    becomes one U+FFFD) and message_bytes holds the exact bytes; otherwise message_bytes is
    message in UTF-8.
    """

    def __init__(self, message, failure, code, position, token, span, message_bytes=None):
        super().__init__(message)
        self.message = message
        self.failure = failure
        self.code = code
        self.position = position
        self.token = token
        self.span = span
        self.message_bytes = message.encode("utf-8") if message_bytes is None else message_bytes


class DeclarationsError(Exception):
    """Declarations that cannot be used: the file cannot be read, is not JSON (invalid UTF-8
    included), does not hold an object, or has no "variables" object.

    Attributes: code (that problem's code: "cannot_read", "not_json", "not_an_object" or
    "no_variables"), diagnostics (every FileDiagnostic of the source, that one included). The
    message is the problem's, placed as the cexpr tool places it: FILE:LINE:COLUMN: MESSAGE.
    """

    def __init__(self, message, diagnostics, code):
        super().__init__(message)
        self.message = message
        self.diagnostics = tuple(diagnostics)
        self.code = code


HAS_DECLARATIONS = _cexpr.HAS_DECLARATIONS
if HAS_DECLARATIONS:
    _cexpr._register_declarations(DeclarationsError)
    Declarations = _cexpr.Declarations
    DeclaredVariable = _cexpr.DeclaredVariable
    FileDiagnostic = _cexpr.FileDiagnostic
    Finding = _cexpr.Finding
    find_declarations_file = _cexpr.find_declarations_file

HAS_EVALUATOR = _cexpr.HAS_EVALUATOR
if HAS_EVALUATOR:
    Failure = _enum.IntEnum("Failure", [(n, v) for v, n in enumerate(_cexpr.failure_names())],
                            module=__name__)
    Failure.__doc__ = "Why an expression could not be compiled or evaluated."
    _cexpr._register_evaluator(EvaluationError, Failure)
    _roles, _outcomes, _value_kinds = _cexpr.explain_names()
    Role = _enum.IntEnum("Role", [(n, v) for v, n in enumerate(_roles)], module=__name__)
    Role.__doc__ = "What a part of an explained text is."
    Outcome = _enum.IntEnum("Outcome", [(n, v) for v, n in enumerate(_outcomes)],
                            module=__name__)
    Outcome.__doc__ = "Whether a part of an explained text was computed."
    ValueKind = _enum.IntEnum("ValueKind", [(n, v) for v, n in enumerate(_value_kinds)],
                              module=__name__)
    ValueKind.__doc__ = "The kind of a part's value: a number, a text or a truth value."
    _cexpr._register_explain(Role, Outcome, ValueKind)
    Program = _cexpr.Program
    Explanation = _cexpr.Explanation
    Part = _cexpr.Part
    compile = _cexpr.compile  # noqa: A001 - the module's own verb, as re.compile

    def evaluate(text, variables=None):
        """compile(text).evaluate(variables): the value of one expression text."""
        return _cexpr.compile(text).evaluate(variables)

    def explain(text, variables=None):
        """compile(text).explain(variables): one expression text's explained evaluation.

        Raises EvaluationError only when the text does not compile; a failed evaluation is the
        explanation's error.
        """
        return _cexpr.compile(text).explain(variables)


def str_index(text, offset):
    """The index in the str `text` of the character at byte `offset` of its UTF-8 form.

    Raises ValueError when the offset lies inside a character or outside 0..len(bytes).
    """
    data = text.encode("utf-8")
    if not 0 <= offset <= len(data):
        raise ValueError("byte offset %d is outside the text (0..%d)" % (offset, len(data)))
    try:
        return len(data[:offset].decode("utf-8"))
    except UnicodeDecodeError:
        raise ValueError("byte offset %d lies inside a character" % offset) from None


__all__ = [
    "CheckResult", "DeclarationsError", "ENDED_EARLY_MESSAGE", "ErrorType", "EvaluationError",
    "HAS_DECLARATIONS", "HAS_EVALUATOR",
    "Interpreter", "Semanter", "Token", "TokenKind", "VERSION", "VarType", "Variable", "check",
    "is_skipped_line", "line_expression", "str_index", "tokens", "variables",
]
if HAS_DECLARATIONS:
    __all__ += ["Declarations", "DeclaredVariable", "FileDiagnostic", "Finding",
                "find_declarations_file"]
if HAS_EVALUATOR:
    __all__ += ["Explanation", "Failure", "Outcome", "Part", "Program", "Role", "ValueKind",
                "compile", "evaluate", "explain"]
