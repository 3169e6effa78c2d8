//! cexpr for Rust: checks texts of cexpr's keyword-based expression language
//! (`%%LVF_speed%% %%GT%% 3`), lists their tokens and variables, checks them against a project's
//! declared variables ([`Declarations`]), and compiles and evaluates them, through the library's
//! C interface (libcexpr_c). Every answer is the C++ library's.
//!
//! ```no_run
//! let check = cexpr::check("%%OBRA%% 1").unwrap();
//! assert_eq!((check.code, check.position), (cexpr::ErrorCode::CBRA_EXPECTED, Some(10)));
//!
//! let program = cexpr::Program::compile("%%LVF_speed%% %%GT%% 3").unwrap();
//! let value = program.evaluate(&[("LVF_speed", 3.5.into())]).unwrap();
//! assert_eq!(value, cexpr::Value::Truth(true));
//! ```
//!
//! Texts are bytes (`&str`, `&[u8]`, anything `AsRef<[u8]>`): NUL and bytes that are not UTF-8
//! pass through, and positions and spans count bytes. Errors in a text are part of a check's
//! answer; `Err` means that a compile or an evaluation failed, or that the library could not run.
//!
//! SPDX-License-Identifier: MIT

mod declarations;
mod ffi;

pub use declarations::{
    Declarations, FileDiagnostic, FilePlace, Finding, FindingKind, LoadError, Severity,
};

use std::any::Any;
use std::fmt;
use std::ops::Range;
use std::os::raw::{c_char, c_int, c_void};
use std::panic::{self, AssertUnwindSafe};
use std::ptr::{self, NonNull};

/// The library's version, "1.0.0".
pub fn version() -> &'static str {
    // SAFETY: a static NUL-terminated ASCII string.
    unsafe { static_str(ffi::cexpr_version()) }
}

unsafe fn static_str(p: *const c_char) -> &'static str {
    std::ffi::CStr::from_ptr(p).to_str().unwrap_or("")
}

unsafe fn bytes<'a>(p: *const c_char, length: usize) -> &'a [u8] {
    if length == 0 {
        &[]
    } else {
        std::slice::from_raw_parts(p as *const u8, length)
    }
}

fn range(span: ffi::cexpr_span) -> Option<Range<usize>> {
    if span.start < 0 {
        None
    } else {
        Some(span.start as usize..span.end as usize)
    }
}

fn position_of(p: i32) -> Option<usize> {
    if p < 0 {
        None
    } else {
        Some(p as usize)
    }
}

/// A code of the core's error record (`C_Expr_Error::C_Expr_ErrorType`).
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct ErrorCode(pub i32);

impl ErrorCode {
    pub const NONE: ErrorCode = ErrorCode(0);
    pub const CBRA_EXPECTED: ErrorCode = ErrorCode(2);
    pub const TYPE_MISMATCH: ErrorCode = ErrorCode(4);
    pub const UNEXPECTED_TOKEN: ErrorCode = ErrorCode(5);
    pub const WORD_DELIMITER: ErrorCode = ErrorCode(6);
    pub const NUMBER_FORMAT: ErrorCode = ErrorCode(7);

    /// "ERR_CBRA_EXPECTED" and so on.
    pub fn name(self) -> &'static str {
        // SAFETY: the library returns a static string for every value.
        unsafe { static_str(ffi::cexpr_code_name(self.0)) }
    }
}

/// A token kind (`C_Expr_Tokens`): 0 to 18 the operators, then the operands.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct TokenKind(pub i32);

impl TokenKind {
    pub const NUMVAR: TokenKind = TokenKind(19);
    pub const TEXTVAR: TokenKind = TokenKind(20);
    pub const NUMBER: TokenKind = TokenKind(21);
    pub const TEXT: TokenKind = TokenKind(22);

    /// "TOKEN_NUMVAR" and so on.
    pub fn name(self) -> &'static str {
        // SAFETY: as above.
        unsafe { static_str(ffi::cexpr_token_name(self.0)) }
    }
}

/// A variable kind (`C_Expr_TokensVarType`): the prefix of a variable.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct VarType(pub i32);

impl VarType {
    pub const NONE: VarType = VarType(6);

    /// "VARTYPE_LVF" and so on.
    pub fn name(self) -> &'static str {
        // SAFETY: as above.
        unsafe { static_str(ffi::cexpr_var_type_name(self.0)) }
    }
    /// "LVF_" and so on; "" for none.
    pub fn prefix(self) -> &'static str {
        // SAFETY: as above.
        unsafe { static_str(ffi::cexpr_var_prefix(self.0)) }
    }
}

/// What failed.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum ErrorKind {
    /// The core rejects the text (compile only).
    Syntax,
    UnknownVariable,
    DivisionByZero,
    /// An operand or a variable's value of the wrong kind.
    WrongKind,
    /// A token after a complete expression ("1 2").
    LeftoverTokens,
    NotANumber,
    /// The library ran out of memory.
    OutOfMemory,
    /// A text longer than the library's positions can count (2^31 - 1 bytes).
    TextTooLong,
    /// A resolver stopped the evaluation.
    Stopped,
    InvalidArgument,
    /// This build of the library has no loader of declarations.
    Unsupported,
    Internal,
}

/// A failed compile or evaluation, or a call the library could not carry out.
#[derive(Clone, Debug, PartialEq)]
pub struct Error {
    pub kind: ErrorKind,
    /// For people: the core's wording for a syntax error, otherwise what failed and where.
    pub message: String,
    /// The failing token's index, from 0.
    pub token: Option<usize>,
    /// The failing token's bytes (or the malformed word, or an empty span at the end).
    pub span: Option<Range<usize>>,
    /// The record of cexpr's evaluator protocol: the core's for a syntax error.
    pub code: ErrorCode,
    pub position: Option<usize>,
}

impl Error {
    fn of_status(status: c_int) -> Error {
        let (kind, message) = match status {
            ffi::CEXPR_E_NO_MEMORY => (ErrorKind::OutOfMemory, "out of memory"),
            ffi::CEXPR_E_TOO_LONG => (ErrorKind::TextTooLong, "the text is too long"),
            ffi::CEXPR_E_STOPPED => (ErrorKind::Stopped, "stopped by the resolver"),
            ffi::CEXPR_E_INVALID => (ErrorKind::InvalidArgument, "invalid argument"),
            ffi::CEXPR_E_UNSUPPORTED => (
                ErrorKind::Unsupported,
                "this build of the library has no declarations loader",
            ),
            _ => (ErrorKind::Internal, "internal failure of the library"),
        };
        Error {
            kind,
            message: message.to_string(),
            token: None,
            span: None,
            code: ErrorCode::NONE,
            position: None,
        }
    }

    fn of_result(result: &ResultHandle) -> Error {
        let r = result.0.as_ptr();
        let mut failure = -1;
        let mut message: *const c_char = ptr::null();
        let mut length = 0usize;
        let mut token = -1;
        let mut span = ffi::cexpr_span::default();
        let mut code = 0;
        let mut position = -1;
        // SAFETY: the handle is live and holds a failure; the message is copied before it goes.
        unsafe {
            ffi::cexpr_result_failure(r, &mut failure);
            ffi::cexpr_result_message(r, &mut message, &mut length);
            ffi::cexpr_result_token(r, &mut token);
            ffi::cexpr_result_span(r, &mut span);
            ffi::cexpr_result_record(r, &mut code, &mut position);
            let kind = match failure {
                0 => ErrorKind::Syntax,
                1 => ErrorKind::UnknownVariable,
                2 => ErrorKind::DivisionByZero,
                3 => ErrorKind::WrongKind,
                4 => ErrorKind::LeftoverTokens,
                5 => ErrorKind::NotANumber,
                _ => ErrorKind::Internal,
            };
            Error {
                kind,
                message: String::from_utf8_lossy(bytes(message, length)).into_owned(),
                token: if token < 0 {
                    None
                } else {
                    Some(token as usize)
                },
                span: range(span),
                code: ErrorCode(code),
                position: position_of(position),
            }
        }
    }
}

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.message)
    }
}

impl std::error::Error for Error {}

fn ok(status: c_int) -> Result<(), Error> {
    if status == ffi::CEXPR_OK {
        Ok(())
    } else {
        Err(Error::of_status(status))
    }
}

/// Where a complete expression ended before its text did.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct EndedAt {
    /// The index of the token at which it ended: read and delivered, but not part of it.
    pub token: usize,
    pub span: Range<usize>,
}

/// What a check found.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Check {
    pub code: ErrorCode,
    /// The error's byte position.
    pub position: Option<usize>,
    /// For people; "well formed" for a text without error.
    pub message: String,
    /// The offending token of an error.
    pub offending: Option<Range<usize>>,
    /// For a well-formed text whose expression is complete before the text ends.
    pub ended_at: Option<EndedAt>,
    /// How many tokens were read.
    pub token_count: usize,
}

impl Check {
    pub fn is_ok(&self) -> bool {
        self.code == ErrorCode::NONE
    }
    /// "ERR_NONE", "ERR_CBRA_EXPECTED", ...
    pub fn name(&self) -> &'static str {
        self.code.name()
    }
}

/// A token as an evaluator receives it, with its place in the text.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Token<'a> {
    pub index: usize,
    pub kind: TokenKind,
    pub var_type: VarType,
    /// The token as written: a word with its delimiters.
    pub span: Range<usize>,
    /// The delivered text: a word without delimiters, a variable without its prefix.
    pub text: &'a [u8],
    pub text_span: Range<usize>,
    /// The token read past a complete expression.
    pub ends_expression: bool,
}

/// A variable the expression uses.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Variable<'a> {
    /// The full name, prefix included: "LVF_speed".
    pub name: &'a [u8],
    /// `TokenKind::NUMVAR` or `TokenKind::TEXTVAR`.
    pub kind: TokenKind,
    pub var_type: VarType,
}

/// A reusable checker: it keeps its memory from one check to the next. Used by one thread at a
/// time; it may move between threads.
pub struct Checker(NonNull<ffi::cexpr_checker>);

// SAFETY: a checker shares nothing with other checkers; the C interface allows any thread as
// long as one uses it at a time, which &mut self ensures.
unsafe impl Send for Checker {}

impl Checker {
    pub fn new() -> Result<Checker, Error> {
        let mut raw = ptr::null_mut();
        // SAFETY: the out pointer is valid.
        ok(unsafe { ffi::cexpr_checker_new(&mut raw) })?;
        NonNull::new(raw)
            .map(Checker)
            .ok_or_else(|| Error::of_status(ffi::CEXPR_E_INTERNAL))
    }

    fn run(&mut self, text: &[u8], flags: u32) -> Result<Check, Error> {
        let mut r = ffi::cexpr_check_result {
            size: std::mem::size_of::<ffi::cexpr_check_result>(),
            code: 0,
            position: -1,
            name: ptr::null(),
            message: ptr::null(),
            message_length: 0,
            offending: ffi::cexpr_span::default(),
            ended_early: 0,
            reserved: 0,
            ended_at: -1,
            ended_at_span: ffi::cexpr_span::default(),
            token_count: 0,
        };
        // SAFETY: the text is valid for its length during the call; the struct is this version's.
        ok(unsafe {
            ffi::cexpr_check(
                self.0.as_ptr(),
                text.as_ptr() as *const c_char,
                text.len(),
                flags,
                &mut r,
            )
        })?;
        // SAFETY: the message lives in the checker until its next check; it is copied here.
        let message =
            unsafe { String::from_utf8_lossy(bytes(r.message, r.message_length)).into_owned() };
        Ok(Check {
            code: ErrorCode(r.code),
            position: position_of(r.position),
            message,
            offending: range(r.offending),
            ended_at: if r.ended_early != 0 {
                Some(EndedAt {
                    token: r.ended_at as usize,
                    span: r.ended_at_span.start as usize..r.ended_at_span.end as usize,
                })
            } else {
                None
            },
            token_count: r.token_count as usize,
        })
    }

    /// Checks the text.
    pub fn check<T: AsRef<[u8]> + ?Sized>(&mut self, text: &T) -> Result<Check, Error> {
        self.run(text.as_ref(), 0)
    }

    /// Checks the text and gives every token it read, with the check.
    pub fn tokens<'a, T: AsRef<[u8]> + ?Sized>(
        &mut self,
        text: &'a T,
    ) -> Result<(Vec<Token<'a>>, Check), Error> {
        let text = text.as_ref();
        let check = self.run(text, ffi::CEXPR_CHECK_KEEP_TOKENS)?;
        // SAFETY: the checker holds the check just made.
        let count = unsafe { ffi::cexpr_checker_token_count(self.0.as_ptr()) };
        let mut tokens = Vec::with_capacity(count);
        for i in 0..count {
            let mut t = ffi::cexpr_token {
                size: std::mem::size_of::<ffi::cexpr_token>(),
                ..Default::default()
            };
            // SAFETY: the index is below the count.
            ok(unsafe { ffi::cexpr_checker_token_at(self.0.as_ptr(), i, &mut t) })?;
            let text_span = t.text.start as usize..t.text.end as usize;
            tokens.push(Token {
                index: t.index as usize,
                kind: TokenKind(t.kind),
                var_type: VarType(t.var_type),
                span: t.span.start as usize..t.span.end as usize,
                text: &text[text_span.clone()],
                text_span,
                ends_expression: t.ends_expression != 0,
            });
        }
        Ok((tokens, check))
    }

    /// The variables the text's expression uses, each once, in order of first use.
    pub fn variables<'a, T: AsRef<[u8]> + ?Sized>(
        &mut self,
        text: &'a T,
    ) -> Result<Vec<Variable<'a>>, Error> {
        let text = text.as_ref();
        self.run(text, 0)?;
        // SAFETY: as in tokens.
        let count = unsafe { ffi::cexpr_checker_variable_count(self.0.as_ptr()) };
        let mut variables = Vec::with_capacity(count);
        for i in 0..count {
            let mut v = ffi::cexpr_variable {
                size: std::mem::size_of::<ffi::cexpr_variable>(),
                ..Default::default()
            };
            // SAFETY: the index is below the count.
            ok(unsafe { ffi::cexpr_checker_variable_at(self.0.as_ptr(), i, &mut v) })?;
            variables.push(Variable {
                name: &text[v.name.start as usize..v.name.end as usize],
                kind: TokenKind(v.kind),
                var_type: VarType(v.var_type),
            });
        }
        Ok(variables)
    }
}

impl Drop for Checker {
    fn drop(&mut self) {
        // SAFETY: the checker was made by cexpr_checker_new and is freed once.
        unsafe { ffi::cexpr_checker_free(self.0.as_ptr()) }
    }
}

/// Checks the text: the record, its message, the offending token, the early end.
pub fn check<T: AsRef<[u8]> + ?Sized>(text: &T) -> Result<Check, Error> {
    Checker::new()?.check(text)
}

/// The tokens of the text as an evaluator receives them.
pub fn tokens<T: AsRef<[u8]> + ?Sized>(text: &T) -> Result<Vec<Token<'_>>, Error> {
    Ok(Checker::new()?.tokens(text)?.0)
}

/// The variables that the text's expression uses, each once, in order of first use.
pub fn variables<T: AsRef<[u8]> + ?Sized>(text: &T) -> Result<Vec<Variable<'_>>, Error> {
    Checker::new()?.variables(text)
}

/// Only the code and the byte position, the cheapest check.
pub fn check_record<T: AsRef<[u8]> + ?Sized>(
    text: &T,
) -> Result<(ErrorCode, Option<usize>), Error> {
    let text = text.as_ref();
    let (mut code, mut pos) = (0, -1);
    // SAFETY: the text is valid for its length during the call.
    ok(unsafe {
        ffi::cexpr_check_record(
            text.as_ptr() as *const c_char,
            text.len(),
            &mut code,
            &mut pos,
        )
    })?;
    Ok((ErrorCode(code), position_of(pos)))
}

/// A number, a text (bytes) or a truth value.
#[derive(Clone, Debug, PartialEq)]
pub enum Value {
    Number(f64),
    Text(Vec<u8>),
    Truth(bool),
}

impl Value {
    /// A text's bytes as UTF-8, when they are.
    pub fn as_str(&self) -> Option<&str> {
        match self {
            Value::Text(bytes) => std::str::from_utf8(bytes).ok(),
            _ => None,
        }
    }

    // The value as the C interface reads it; the text's bytes stay the value's.
    fn raw(&self) -> (i32, f64, *const c_char, usize) {
        match self {
            Value::Number(n) => (ffi::CEXPR_KIND_NUMBER, *n, ptr::null(), 0),
            Value::Truth(t) => (
                ffi::CEXPR_KIND_TRUTH,
                if *t { 1.0 } else { 0.0 },
                ptr::null(),
                0,
            ),
            Value::Text(bytes) => (
                ffi::CEXPR_KIND_TEXT,
                0.0,
                bytes.as_ptr() as *const c_char,
                bytes.len(),
            ),
        }
    }
}

/// Numbers as the library and the tool write them: the shortest form that reads back exactly
/// ("100000", "0.1", "1e+21", "inf"); texts as they are (invalid UTF-8 replaced); truth values as
/// "true" or "false".
impl fmt::Display for Value {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Value::Number(n) => f.write_str(&format_number(*n)),
            Value::Text(bytes) => f.write_str(&String::from_utf8_lossy(bytes)),
            Value::Truth(t) => f.write_str(if *t { "true" } else { "false" }),
        }
    }
}

/// A number as the library writes it.
pub fn format_number(number: f64) -> String {
    let mut buffer = [0 as c_char; 40];
    let mut length = 0usize;
    // SAFETY: the buffer is valid for its capacity; 40 bytes hold any double's shortest form.
    let status =
        unsafe { ffi::cexpr_format_number(number, buffer.as_mut_ptr(), buffer.len(), &mut length) };
    if status != ffi::CEXPR_OK {
        return number.to_string();
    }
    // SAFETY: the library wrote `length` bytes of ASCII.
    String::from_utf8_lossy(unsafe { bytes(buffer.as_ptr(), length) }).into_owned()
}

impl From<f64> for Value {
    fn from(n: f64) -> Value {
        Value::Number(n)
    }
}
impl From<i32> for Value {
    fn from(n: i32) -> Value {
        Value::Number(f64::from(n))
    }
}
impl From<bool> for Value {
    fn from(t: bool) -> Value {
        Value::Truth(t)
    }
}
impl From<&str> for Value {
    fn from(s: &str) -> Value {
        Value::Text(s.as_bytes().to_vec())
    }
}
impl From<String> for Value {
    fn from(s: String) -> Value {
        Value::Text(s.into_bytes())
    }
}
impl From<&[u8]> for Value {
    fn from(b: &[u8]) -> Value {
        Value::Text(b.to_vec())
    }
}

/// The kind of value a program's variable needs.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum Kind {
    Number,
    Text,
}

/// A variable of a program, in order of first use.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ProgramVariable {
    /// Full name, prefix included.
    pub name: Vec<u8>,
    pub kind: Kind,
}

// A result handle of the C interface, freed when dropped.
struct ResultHandle(NonNull<ffi::cexpr_result>);

impl ResultHandle {
    fn new() -> Result<ResultHandle, Error> {
        let mut raw = ptr::null_mut();
        // SAFETY: the out pointer is valid.
        ok(unsafe { ffi::cexpr_result_new(&mut raw) })?;
        NonNull::new(raw)
            .map(ResultHandle)
            .ok_or_else(|| Error::of_status(ffi::CEXPR_E_INTERNAL))
    }

    // The value or failure that a call with this status left in the handle.
    fn outcome(&self, status: c_int) -> Result<Value, Error> {
        if status == ffi::CEXPR_FAILED {
            return Err(Error::of_result(self));
        }
        ok(status)?;
        let r = self.0.as_ptr();
        let mut kind = -1;
        // SAFETY: the handle holds a value; its text is copied before the handle goes.
        unsafe {
            ok(ffi::cexpr_result_kind(r, &mut kind))?;
            match kind {
                ffi::CEXPR_KIND_NUMBER => {
                    let mut n = 0.0;
                    ok(ffi::cexpr_result_number(r, &mut n))?;
                    Ok(Value::Number(n))
                }
                ffi::CEXPR_KIND_TRUTH => {
                    let mut t = 0;
                    ok(ffi::cexpr_result_truth(r, &mut t))?;
                    Ok(Value::Truth(t != 0))
                }
                _ => {
                    let mut p: *const c_char = ptr::null();
                    let mut length = 0usize;
                    ok(ffi::cexpr_result_text(r, &mut p, &mut length))?;
                    Ok(Value::Text(bytes(p, length).to_vec()))
                }
            }
        }
    }
}

impl Drop for ResultHandle {
    fn drop(&mut self) {
        // SAFETY: made by cexpr_result_new, freed once.
        unsafe { ffi::cexpr_result_free(self.0.as_ptr()) }
    }
}

/// A compiled expression: immutable, holds no reference to its text, and may be evaluated by
/// any number of threads at once.
pub struct Program(NonNull<ffi::cexpr_program>);

// SAFETY: the C interface's programs are immutable; any number of threads may evaluate one.
unsafe impl Send for Program {}
unsafe impl Sync for Program {}

// What the resolver's trampoline works with: the host's closure, the value it handed back last
// (whose bytes the library copies when the trampoline returns), and a panic to resume.
struct ResolverState<F> {
    resolve: F,
    last: Option<Value>,
    panic: Option<Box<dyn Any + Send>>,
}

extern "C" fn resolve_trampoline<F: FnMut(&[u8]) -> Option<Value>>(
    user: *mut c_void,
    name: *const c_char,
    name_length: usize,
    value: *mut ffi::cexpr_value,
) -> c_int {
    // SAFETY: user is the ResolverState of evaluate_with, alive for the whole evaluation, and the
    // library passes a valid name and value struct.
    let state = unsafe { &mut *(user as *mut ResolverState<F>) };
    let name = unsafe { bytes(name, name_length) };
    // A panic must not unwind into C: it stops the evaluation and is resumed afterwards.
    let answer = panic::catch_unwind(AssertUnwindSafe(|| (state.resolve)(name)));
    match answer {
        Err(payload) => {
            state.panic = Some(payload);
            -1
        }
        Ok(None) => 0,
        Ok(Some(v)) => {
            state.last = Some(v);
            let (kind, number, text, text_length) = state
                .last
                .as_ref()
                .map(Value::raw)
                .unwrap_or((0, 0.0, ptr::null(), 0));
            // SAFETY: the library's struct, valid during the call.
            unsafe {
                (*value).kind = kind;
                (*value).number = number;
                (*value).text = text;
                (*value).text_length = text_length;
            }
            1
        }
    }
}

impl Program {
    /// Compiles the text; a text the core rejects is an `Err` of kind `Syntax`.
    pub fn compile<T: AsRef<[u8]> + ?Sized>(text: &T) -> Result<Program, Error> {
        let text = text.as_ref();
        let failure = ResultHandle::new()?;
        let mut raw = ptr::null_mut();
        // SAFETY: the text is valid for its length during the call.
        let status = unsafe {
            ffi::cexpr_compile(
                text.as_ptr() as *const c_char,
                text.len(),
                &mut raw,
                failure.0.as_ptr(),
            )
        };
        if status == ffi::CEXPR_FAILED {
            return Err(Error::of_result(&failure));
        }
        ok(status)?;
        NonNull::new(raw)
            .map(Program)
            .ok_or_else(|| Error::of_status(ffi::CEXPR_E_INTERNAL))
    }

    /// The variables the program uses, each once, in order of first use.
    pub fn variables(&self) -> Vec<ProgramVariable> {
        // SAFETY: the program is live; every index is below the count.
        unsafe {
            let count = ffi::cexpr_program_variable_count(self.0.as_ptr());
            (0..count)
                .filter_map(|i| {
                    let mut v = ffi::cexpr_program_variable {
                        size: std::mem::size_of::<ffi::cexpr_program_variable>(),
                        name: ptr::null(),
                        name_length: 0,
                        kind: 0,
                        reserved: 0,
                    };
                    if ffi::cexpr_program_variable_at(self.0.as_ptr(), i, &mut v) != ffi::CEXPR_OK {
                        return None;
                    }
                    Some(ProgramVariable {
                        name: bytes(v.name, v.name_length).to_vec(),
                        kind: if v.kind == ffi::CEXPR_KIND_TEXT {
                            Kind::Text
                        } else {
                            Kind::Number
                        },
                    })
                })
                .collect()
        }
    }

    /// Evaluates with variables by full name ("LVF_speed"); a name given twice takes its first
    /// value, a variable not given is unknown.
    pub fn evaluate(&self, variables: &[(&str, Value)]) -> Result<Value, Error> {
        self.evaluate_bytes(variables)
    }

    /// The same with names as any bytes.
    pub fn evaluate_bytes<N: AsRef<[u8]>>(&self, variables: &[(N, Value)]) -> Result<Value, Error> {
        let values: Vec<ffi::cexpr_named_value> = variables
            .iter()
            .map(|(name, value)| {
                let name = name.as_ref();
                let (kind, number, text, text_length) = value.raw();
                ffi::cexpr_named_value {
                    name: name.as_ptr() as *const c_char,
                    name_length: name.len(),
                    kind,
                    reserved: 0,
                    number,
                    text,
                    text_length,
                }
            })
            .collect();
        let result = ResultHandle::new()?;
        // SAFETY: the names and texts borrow `variables`, alive during the call.
        let status = unsafe {
            ffi::cexpr_evaluate(
                self.0.as_ptr(),
                values.as_ptr(),
                values.len(),
                result.0.as_ptr(),
            )
        };
        result.outcome(status)
    }

    /// Evaluates, asking the resolver for each variable's value (`None`: unknown) once, in the
    /// order of `variables()`, before the computation starts. A panic in the resolver stops the
    /// evaluation and then goes on.
    pub fn evaluate_with<F: FnMut(&[u8]) -> Option<Value>>(
        &self,
        resolve: F,
    ) -> Result<Value, Error> {
        let result = ResultHandle::new()?;
        let mut state = ResolverState {
            resolve,
            last: None,
            panic: None,
        };
        // SAFETY: the state outlives the call, and the trampoline matches its type.
        let status = unsafe {
            ffi::cexpr_evaluate_with(
                self.0.as_ptr(),
                resolve_trampoline::<F>,
                &mut state as *mut ResolverState<F> as *mut c_void,
                result.0.as_ptr(),
            )
        };
        if let Some(payload) = state.panic.take() {
            panic::resume_unwind(payload);
        }
        result.outcome(status)
    }
}

impl Drop for Program {
    fn drop(&mut self) {
        // SAFETY: made by cexpr_compile, freed once.
        unsafe { ffi::cexpr_program_free(self.0.as_ptr()) }
    }
}

/// Compiles the text and evaluates it with the variables.
pub fn evaluate<T: AsRef<[u8]> + ?Sized>(
    text: &T,
    variables: &[(&str, Value)],
) -> Result<Value, Error> {
    Program::compile(text)?.evaluate(variables)
}
