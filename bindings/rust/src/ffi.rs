// The declarations of cexpr_c.h, as Rust sees them: the structs laid out as C lays them out, the
// constants and the functions. Kept in the header's order; everything else of the crate goes
// through here.
//
// SPDX-License-Identifier: MIT
#![allow(non_camel_case_types)]
#![allow(dead_code)]

use std::os::raw::{c_char, c_int, c_uint, c_void};

pub const CEXPR_OK: c_int = 0;
pub const CEXPR_FAILED: c_int = 1;
pub const CEXPR_E_INVALID: c_int = -1;
pub const CEXPR_E_NO_MEMORY: c_int = -2;
pub const CEXPR_E_TOO_LONG: c_int = -3;
pub const CEXPR_E_STOPPED: c_int = -4;
pub const CEXPR_E_KIND: c_int = -5;
pub const CEXPR_E_INTERNAL: c_int = -6;
pub const CEXPR_E_UNSUPPORTED: c_int = -7;

pub const CEXPR_KIND_NUMBER: i32 = 0;
pub const CEXPR_KIND_TEXT: i32 = 1;
pub const CEXPR_KIND_TRUTH: i32 = 2;

pub const CEXPR_CHECK_KEEP_TOKENS: c_uint = 1;
pub const CEXPR_CHECK_STRICT: c_uint = 2;

pub const CEXPR_SEVERITY_ERROR: i32 = 0;
pub const CEXPR_SEVERITY_WARNING: i32 = 1;

#[repr(C)]
#[derive(Clone, Copy, Debug, Default)]
pub struct cexpr_span {
    pub start: i32,
    pub end: i32,
}

#[repr(C)]
#[derive(Clone, Copy)]
pub struct cexpr_check_result {
    pub size: usize,
    pub code: i32,
    pub position: i32,
    pub name: *const c_char,
    pub message: *const c_char,
    pub message_length: usize,
    pub offending: cexpr_span,
    pub ended_early: i32,
    pub reserved: i32,
    pub ended_at: i64,
    pub ended_at_span: cexpr_span,
    pub token_count: u64,
}

#[repr(C)]
#[derive(Clone, Copy, Default)]
pub struct cexpr_token {
    pub size: usize,
    pub index: u64,
    pub kind: i32,
    pub var_type: i32,
    pub span: cexpr_span,
    pub text: cexpr_span,
    pub ends_expression: i32,
    pub reserved: i32,
}

#[repr(C)]
#[derive(Clone, Copy, Default)]
pub struct cexpr_variable {
    pub size: usize,
    pub kind: i32,
    pub var_type: i32,
    pub name: cexpr_span,
}

#[repr(C)]
#[derive(Clone, Copy, Debug, Default)]
pub struct cexpr_file_place {
    pub offset: u64,
    pub line: i32,
    pub column: i32,
}

#[repr(C)]
pub struct cexpr_file_diagnostic {
    pub size: usize,
    pub severity: i32,
    pub reserved: i32,
    pub code: *const c_char,
    pub message: *const c_char,
    pub message_length: usize,
    pub file: *const c_char,
    pub file_length: usize,
    pub key: *const c_char,
    pub key_length: usize,
    pub start: cexpr_file_place,
    pub end: cexpr_file_place,
}

#[repr(C)]
pub struct cexpr_diagnostic {
    pub size: usize,
    pub severity: i32,
    pub reserved: i32,
    pub code: *const c_char,
    pub message: *const c_char,
    pub message_length: usize,
    pub span: cexpr_span,
    pub suggestion: *const c_char,
    pub suggestion_length: usize,
}

#[repr(C)]
pub struct cexpr_program_variable {
    pub size: usize,
    pub name: *const c_char,
    pub name_length: usize,
    pub kind: i32,
    pub reserved: i32,
}

#[repr(C)]
pub struct cexpr_named_value {
    pub name: *const c_char,
    pub name_length: usize,
    pub kind: i32,
    pub reserved: i32,
    pub number: f64,
    pub text: *const c_char,
    pub text_length: usize,
}

#[repr(C)]
pub struct cexpr_value {
    pub size: usize,
    pub kind: i32,
    pub reserved: i32,
    pub number: f64,
    pub text: *const c_char,
    pub text_length: usize,
}

#[repr(C)]
pub struct cexpr_checker {
    _opaque: [u8; 0],
}
#[repr(C)]
pub struct cexpr_decls {
    _opaque: [u8; 0],
}
#[repr(C)]
pub struct cexpr_program {
    _opaque: [u8; 0],
}
#[repr(C)]
pub struct cexpr_result {
    _opaque: [u8; 0],
}

pub type cexpr_token_callback =
    extern "C" fn(user: *mut c_void, token: *const cexpr_token) -> c_int;
pub type cexpr_resolver = extern "C" fn(
    user: *mut c_void,
    name: *const c_char,
    name_length: usize,
    value: *mut cexpr_value,
) -> c_int;

extern "C" {
    pub fn cexpr_version() -> *const c_char;
    pub fn cexpr_version_number() -> u32;
    pub fn cexpr_code_name(code: i32) -> *const c_char;
    pub fn cexpr_token_name(kind: i32) -> *const c_char;
    pub fn cexpr_var_type_name(var_type: i32) -> *const c_char;
    pub fn cexpr_var_prefix(var_type: i32) -> *const c_char;
    pub fn cexpr_format_number(
        number: f64,
        buffer: *mut c_char,
        capacity: usize,
        length: *mut usize,
    ) -> c_int;
    pub fn cexpr_check_record(
        text: *const c_char,
        length: usize,
        code: *mut i32,
        position: *mut i32,
    ) -> c_int;

    pub fn cexpr_checker_new(checker: *mut *mut cexpr_checker) -> c_int;
    pub fn cexpr_checker_free(checker: *mut cexpr_checker);
    pub fn cexpr_check(
        checker: *mut cexpr_checker,
        text: *const c_char,
        length: usize,
        flags: c_uint,
        result: *mut cexpr_check_result,
    ) -> c_int;
    pub fn cexpr_checker_result(
        checker: *const cexpr_checker,
        result: *mut cexpr_check_result,
    ) -> c_int;
    pub fn cexpr_checker_token_count(checker: *const cexpr_checker) -> usize;
    pub fn cexpr_checker_token_at(
        checker: *const cexpr_checker,
        index: usize,
        token: *mut cexpr_token,
    ) -> c_int;
    pub fn cexpr_checker_variable_count(checker: *const cexpr_checker) -> usize;
    pub fn cexpr_checker_variable_at(
        checker: *const cexpr_checker,
        index: usize,
        variable: *mut cexpr_variable,
    ) -> c_int;
    pub fn cexpr_tokens(
        checker: *mut cexpr_checker,
        text: *const c_char,
        length: usize,
        callback: cexpr_token_callback,
        user: *mut c_void,
        result: *mut cexpr_check_result,
    ) -> c_int;

    pub fn cexpr_decls_load(path: *const c_char, declarations: *mut *mut cexpr_decls) -> c_int;
    pub fn cexpr_decls_from_json(
        json: *const c_char,
        length: usize,
        name: *const c_char,
        declarations: *mut *mut cexpr_decls,
    ) -> c_int;
    pub fn cexpr_decls_free(declarations: *mut cexpr_decls);
    pub fn cexpr_decls_variable_count(declarations: *const cexpr_decls) -> usize;
    pub fn cexpr_decls_diagnostic_count(declarations: *const cexpr_decls) -> usize;
    pub fn cexpr_decls_diagnostic_at(
        declarations: *const cexpr_decls,
        index: usize,
        diagnostic: *mut cexpr_file_diagnostic,
    ) -> c_int;
    pub fn cexpr_checker_set_decls(
        checker: *mut cexpr_checker,
        declarations: *const cexpr_decls,
    ) -> c_int;
    pub fn cexpr_checker_diagnostic_count(checker: *const cexpr_checker) -> usize;
    pub fn cexpr_checker_diagnostic_at(
        checker: *const cexpr_checker,
        index: usize,
        diagnostic: *mut cexpr_diagnostic,
    ) -> c_int;

    pub fn cexpr_result_new(result: *mut *mut cexpr_result) -> c_int;
    pub fn cexpr_result_free(result: *mut cexpr_result);
    pub fn cexpr_compile(
        text: *const c_char,
        length: usize,
        program: *mut *mut cexpr_program,
        failure: *mut cexpr_result,
    ) -> c_int;
    pub fn cexpr_compile_declared(
        text: *const c_char,
        length: usize,
        declarations: *const cexpr_decls,
        program: *mut *mut cexpr_program,
        failure: *mut cexpr_result,
    ) -> c_int;
    pub fn cexpr_program_free(program: *mut cexpr_program);
    pub fn cexpr_program_variable_count(program: *const cexpr_program) -> usize;
    pub fn cexpr_program_variable_at(
        program: *const cexpr_program,
        index: usize,
        variable: *mut cexpr_program_variable,
    ) -> c_int;
    pub fn cexpr_evaluate(
        program: *const cexpr_program,
        values: *const cexpr_named_value,
        count: usize,
        result: *mut cexpr_result,
    ) -> c_int;
    pub fn cexpr_evaluate_with(
        program: *const cexpr_program,
        resolver: cexpr_resolver,
        user: *mut c_void,
        result: *mut cexpr_result,
    ) -> c_int;

    pub fn cexpr_result_has_value(result: *const cexpr_result) -> c_int;
    pub fn cexpr_result_kind(result: *const cexpr_result, kind: *mut i32) -> c_int;
    pub fn cexpr_result_number(result: *const cexpr_result, number: *mut f64) -> c_int;
    pub fn cexpr_result_truth(result: *const cexpr_result, truth: *mut i32) -> c_int;
    pub fn cexpr_result_text(
        result: *const cexpr_result,
        bytes: *mut *const c_char,
        length: *mut usize,
    ) -> c_int;
    pub fn cexpr_result_failure(result: *const cexpr_result, failure: *mut i32) -> c_int;
    pub fn cexpr_result_message(
        result: *const cexpr_result,
        bytes: *mut *const c_char,
        length: *mut usize,
    ) -> c_int;
    pub fn cexpr_result_token(result: *const cexpr_result, token: *mut i32) -> c_int;
    pub fn cexpr_result_span(result: *const cexpr_result, span: *mut cexpr_span) -> c_int;
    pub fn cexpr_result_record(
        result: *const cexpr_result,
        code: *mut i32,
        position: *mut i32,
    ) -> c_int;
}
