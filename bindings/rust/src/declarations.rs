// Declared variables: a project's declarations file (cexpr.json) loaded into an immutable handle
// with its own problems, the findings of checking a text against it (unknown variables, unknown
// values), and compiling a text against it. Everything is read from the C interface's answers.
//
// SPDX-License-Identifier: MIT
use std::ffi::CString;
use std::fmt;
use std::ops::Range;
use std::os::raw::c_char;
use std::path::Path;
use std::ptr::{self, NonNull};

use crate::{bytes, ffi, ok, Check, Checker, Error, Program, ResultHandle};

/// How much a finding or a file's problem weighs.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum Severity {
    Error,
    Warning,
}

impl Severity {
    fn of(raw: i32) -> Severity {
        if raw == ffi::CEXPR_SEVERITY_ERROR {
            Severity::Error
        } else {
            Severity::Warning
        }
    }

    /// "error" or "warning", as the tool writes them.
    pub fn name(self) -> &'static str {
        match self {
            Severity::Error => "error",
            Severity::Warning => "warning",
        }
    }
}

/// A place in a declarations file: a byte offset from 0, its line and column (bytes) from 1;
/// line and column 0 when there is no place (a file that cannot be read).
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub struct FilePlace {
    pub offset: u64,
    pub line: u32,
    pub column: u32,
}

impl FilePlace {
    fn of(raw: ffi::cexpr_file_place) -> FilePlace {
        FilePlace {
            offset: raw.offset,
            line: raw.line.max(0) as u32,
            column: raw.column.max(0) as u32,
        }
    }
}

/// A problem of a declarations file.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct FileDiagnostic {
    pub severity: Severity,
    /// A stable name: "not_json", "bad_name", "unknown_key", ...
    pub code: &'static str,
    pub message: String,
    /// The path or name as given.
    pub file: String,
    /// The offending member as a JSON Pointer ("/variables/speed"); empty for the whole file.
    pub key: String,
    /// The offending key, value or byte: [start, end).
    pub start: FilePlace,
    pub end: FilePlace,
}

/// `file:line:column: severity: message`, without the place when there is none.
impl fmt::Display for FileDiagnostic {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        if self.start.line > 0 {
            write!(
                f,
                "{}:{}:{}: ",
                self.file, self.start.line, self.start.column
            )?;
        } else {
            write!(f, "{}: ", self.file)?;
        }
        write!(f, "{}: {}", self.severity.name(), self.message)
    }
}

/// Why declarations could not be loaded.
#[derive(Clone, Debug, PartialEq)]
pub enum LoadError {
    /// The source cannot be used: it cannot be read, is not JSON (invalid UTF-8 included), does
    /// not hold an object or has no "variables" object. The one problem, with its place.
    Unusable(Box<FileDiagnostic>),
    /// The library could not carry out the load: out of memory, a path or name holding a NUL
    /// byte, or a build without the loader (`ErrorKind::Unsupported`).
    Library(Error),
}

impl fmt::Display for LoadError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            LoadError::Unusable(d) => d.fmt(f),
            LoadError::Library(e) => e.fmt(f),
        }
    }
}

impl std::error::Error for LoadError {
    fn source(&self) -> Option<&(dyn std::error::Error + 'static)> {
        match self {
            LoadError::Unusable(_) => None,
            LoadError::Library(e) => Some(e),
        }
    }
}

impl From<Error> for LoadError {
    fn from(e: Error) -> LoadError {
        LoadError::Library(e)
    }
}

/// What a finding is about.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum FindingKind {
    /// A variable that is not declared.
    UnknownVariable,
    /// A text literal compared with EQU or DIFF against a variable that lists its values, and
    /// not among them.
    UnknownValue,
}

impl FindingKind {
    /// "unknown_variable" or "unknown_value".
    pub fn name(self) -> &'static str {
        match self {
            FindingKind::UnknownVariable => "unknown_variable",
            FindingKind::UnknownValue => "unknown_value",
        }
    }
}

/// A finding of a check against declarations.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Finding {
    pub severity: Severity,
    pub kind: FindingKind,
    /// For people (bytes of the text that are not UTF-8 replaced).
    pub message: String,
    /// The variable or the text literal as written, delimiters included.
    pub span: Range<usize>,
    /// The whole word to write in place of the span, delimiters included ("%%LVF_speed%%").
    pub suggestion: Option<String>,
}

/// The variables a project declares, as cexpr.json holds them:
///
/// ```json
/// {"variables": {"LVF_speed": {"doc": "vehicle speed in km/h"},
///                "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}},
///  "strict": false}
/// ```
///
/// Immutable: any number of threads may check and compile against them at once. A checker given
/// them keeps its own reference, so they may be dropped before it.
pub struct Declarations(NonNull<ffi::cexpr_decls>);

// SAFETY: the C interface's declarations are immutable, and any number of threads may read them
// and give them to checkers at once.
unsafe impl Send for Declarations {}
unsafe impl Sync for Declarations {}

// The text as a C string, or the argument error of a NUL inside it.
fn c_string(bytes: Vec<u8>) -> Result<CString, Error> {
    CString::new(bytes).map_err(|_| Error::of_status(ffi::CEXPR_E_INVALID))
}

#[cfg(unix)]
fn path_bytes(path: &Path) -> Vec<u8> {
    use std::os::unix::ffi::OsStrExt;
    path.as_os_str().as_bytes().to_vec()
}

#[cfg(not(unix))]
fn path_bytes(path: &Path) -> Vec<u8> {
    path.to_string_lossy().into_owned().into_bytes()
}

impl Declarations {
    /// Loads the declarations file at the path.
    pub fn load<P: AsRef<Path>>(path: P) -> Result<Declarations, LoadError> {
        let path = c_string(path_bytes(path.as_ref()))?;
        let mut raw = ptr::null_mut();
        // SAFETY: the path is NUL-terminated and lives during the call.
        let status = unsafe { ffi::cexpr_decls_load(path.as_ptr(), &mut raw) };
        Declarations::loaded(status, raw)
    }

    /// Loads declarations from JSON text, which `name` names in their diagnostics.
    pub fn from_json<T: AsRef<[u8]> + ?Sized>(
        json: &T,
        name: &str,
    ) -> Result<Declarations, LoadError> {
        let json = json.as_ref();
        let name = c_string(name.as_bytes().to_vec())?;
        let mut raw = ptr::null_mut();
        // SAFETY: the JSON is valid for its length and the name NUL-terminated during the call.
        let status = unsafe {
            ffi::cexpr_decls_from_json(
                json.as_ptr() as *const c_char,
                json.len(),
                name.as_ptr(),
                &mut raw,
            )
        };
        Declarations::loaded(status, raw)
    }

    // The handle a load made, or the one problem of declarations that cannot be used.
    fn loaded(status: i32, raw: *mut ffi::cexpr_decls) -> Result<Declarations, LoadError> {
        // Owned at once, so that it is freed whatever comes next.
        let handle = NonNull::new(raw).map(Declarations);
        if status == ffi::CEXPR_FAILED {
            let problem = handle
                .as_ref()
                .and_then(|d| d.diagnostics().into_iter().next());
            return Err(match problem {
                Some(d) => LoadError::Unusable(Box::new(d)),
                None => LoadError::Library(Error::of_status(ffi::CEXPR_E_INTERNAL)),
            });
        }
        ok(status)?;
        handle.ok_or_else(|| LoadError::Library(Error::of_status(ffi::CEXPR_E_INTERNAL)))
    }

    /// How many variables are declared.
    pub fn len(&self) -> usize {
        // SAFETY: the handle is live.
        unsafe { ffi::cexpr_decls_variable_count(self.0.as_ptr()) }
    }

    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The problems of members that the load left out (a name without a prefix, a member of the
    /// wrong type, an unknown key), in the file's order.
    pub fn diagnostics(&self) -> Vec<FileDiagnostic> {
        let d = self.0.as_ptr();
        // SAFETY: the handle is live, every index is below the count, and the strings are copied
        // while the handle holds them.
        unsafe {
            let count = ffi::cexpr_decls_diagnostic_count(d);
            (0..count)
                .filter_map(|i| {
                    let mut f = ffi::cexpr_file_diagnostic {
                        size: std::mem::size_of::<ffi::cexpr_file_diagnostic>(),
                        severity: 0,
                        reserved: 0,
                        code: ptr::null(),
                        message: ptr::null(),
                        message_length: 0,
                        file: ptr::null(),
                        file_length: 0,
                        key: ptr::null(),
                        key_length: 0,
                        start: ffi::cexpr_file_place::default(),
                        end: ffi::cexpr_file_place::default(),
                    };
                    if ffi::cexpr_decls_diagnostic_at(d, i, &mut f) != ffi::CEXPR_OK {
                        return None;
                    }
                    let text = |p, n| String::from_utf8_lossy(bytes(p, n)).into_owned();
                    Some(FileDiagnostic {
                        severity: Severity::of(f.severity),
                        code: crate::static_str(f.code),
                        message: text(f.message, f.message_length),
                        file: text(f.file, f.file_length),
                        key: text(f.key, f.key_length),
                        start: FilePlace::of(f.start),
                        end: FilePlace::of(f.end),
                    })
                })
                .collect()
        }
    }

    /// Checks the text against the declarations: the findings in text order. With `strict` they
    /// are errors, as they are when the file says `"strict": true`.
    pub fn check<T: AsRef<[u8]> + ?Sized>(
        &self,
        text: &T,
        strict: bool,
    ) -> Result<Vec<Finding>, Error> {
        let mut checker = Checker::new()?;
        checker.set_declarations(Some(self))?;
        Ok(checker.check_declared(text, strict)?.0)
    }
}

impl Drop for Declarations {
    fn drop(&mut self) {
        // SAFETY: made by a load, freed once; checkers keep references of their own.
        unsafe { ffi::cexpr_decls_free(self.0.as_ptr()) }
    }
}

impl fmt::Debug for Declarations {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Declarations")
            .field("variables", &self.len())
            .finish()
    }
}

impl Checker {
    /// Gives the checker declarations that its checks from now on read texts against, or takes
    /// them away (`None`). The checker keeps its own reference.
    pub fn set_declarations(&mut self, declarations: Option<&Declarations>) -> Result<(), Error> {
        let raw = declarations.map_or(ptr::null(), |d| d.0.as_ptr() as *const _);
        // SAFETY: the checker and the declarations are live; the checker takes its own reference.
        ok(unsafe { ffi::cexpr_checker_set_decls(self.0.as_ptr(), raw) })
    }

    /// Checks the text, and against the checker's declarations: their findings in text order
    /// (none without declarations), with the check. With `strict` the findings are errors. A
    /// text with a syntax error gets unknown variables only.
    pub fn check_declared<T: AsRef<[u8]> + ?Sized>(
        &mut self,
        text: &T,
        strict: bool,
    ) -> Result<(Vec<Finding>, Check), Error> {
        let flags = if strict { ffi::CEXPR_CHECK_STRICT } else { 0 };
        let check = self.run(text.as_ref(), flags)?;
        let c = self.0.as_ptr();
        // SAFETY: the checker holds the check just made; every index is below the count, and the
        // strings are copied before its next check.
        unsafe {
            let count = ffi::cexpr_checker_diagnostic_count(c);
            let mut findings = Vec::with_capacity(count);
            for i in 0..count {
                let mut d = ffi::cexpr_diagnostic {
                    size: std::mem::size_of::<ffi::cexpr_diagnostic>(),
                    severity: 0,
                    reserved: 0,
                    code: ptr::null(),
                    message: ptr::null(),
                    message_length: 0,
                    span: ffi::cexpr_span::default(),
                    suggestion: ptr::null(),
                    suggestion_length: 0,
                };
                ok(ffi::cexpr_checker_diagnostic_at(c, i, &mut d))?;
                let kind = if crate::static_str(d.code) == "unknown_value" {
                    FindingKind::UnknownValue
                } else {
                    FindingKind::UnknownVariable
                };
                findings.push(Finding {
                    severity: Severity::of(d.severity),
                    kind,
                    message: String::from_utf8_lossy(bytes(d.message, d.message_length))
                        .into_owned(),
                    span: d.span.start as usize..d.span.end as usize,
                    suggestion: if d.suggestion.is_null() {
                        None
                    } else {
                        Some(
                            String::from_utf8_lossy(bytes(d.suggestion, d.suggestion_length))
                                .into_owned(),
                        )
                    },
                });
            }
            Ok((findings, check))
        }
    }
}

impl Program {
    /// Compiles the text against declarations: as `compile`, and a text that uses a variable
    /// they do not declare is an `Err` of kind `UnknownVariable` at the first such use (its
    /// token and span), the closest declared name in the message when one is close. A syntax
    /// error comes first; the token read past a complete expression is not checked.
    pub fn compile_declared<T: AsRef<[u8]> + ?Sized>(
        text: &T,
        declarations: &Declarations,
    ) -> Result<Program, Error> {
        let text = text.as_ref();
        let failure = ResultHandle::new()?;
        let mut raw = ptr::null_mut();
        // SAFETY: the text is valid for its length during the call; the declarations are live.
        let status = unsafe {
            ffi::cexpr_compile_declared(
                text.as_ptr() as *const c_char,
                text.len(),
                declarations.0.as_ptr(),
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
}
