// Declared variables: a project's declarations file (cexpr.json) loaded into an immutable handle
// with its own problems, the findings of checking a text against it (unknown variables, unknown
// values), and compiling a text against it. Everything is read from the C interface's answers.
//
// SPDX-License-Identifier: MIT
package cexpr

/*
#include <stdlib.h>
#include <cexpr_c.h>
*/
import "C"

import (
	"fmt"
	"runtime"
	"strings"
	"unsafe"
)

// Severity says how much a finding or a file's problem weighs.
type Severity int

const (
	SeverityError   Severity = C.CEXPR_SEVERITY_ERROR
	SeverityWarning Severity = C.CEXPR_SEVERITY_WARNING
)

// String is "error" or "warning", as the tool writes them.
func (s Severity) String() string {
	if s == SeverityError {
		return "error"
	}
	return "warning"
}

// FilePlace is a place in a declarations file: a byte offset from 0, its line and column (bytes)
// from 1; line and column 0 when there is no place (a file that cannot be read).
type FilePlace struct {
	Offset       int64
	Line, Column int
}

func placeOf(p C.cexpr_file_place) FilePlace {
	return FilePlace{int64(p.offset), int(p.line), int(p.column)}
}

// FileDiagnostic is a problem of a declarations file.
type FileDiagnostic struct {
	Severity Severity
	Code     string // a stable name: "not_json", "bad_name", "unknown_key", ...
	Message  string
	File     string // the path or name as given
	Key      string // the offending member as a JSON Pointer ("/variables/speed"), "" for the file
	// The offending key, value or byte: [Start, End).
	Start, End FilePlace
}

// String is "file:line:column: severity: message", without the place when there is none.
func (d FileDiagnostic) String() string {
	if d.Start.Line > 0 {
		return fmt.Sprintf("%s:%d:%d: %s: %s", d.File, d.Start.Line, d.Start.Column, d.Severity,
			d.Message)
	}
	return fmt.Sprintf("%s: %s: %s", d.File, d.Severity, d.Message)
}

// LoadError is the error of declarations that cannot be used: the source cannot be read, is not
// JSON (invalid UTF-8 included), does not hold an object or has no "variables" object. It holds
// that one problem, with its place.
type LoadError struct{ FileDiagnostic }

func (e *LoadError) Error() string { return e.FileDiagnostic.String() }

// Finding is what a check against declarations found.
type Finding struct {
	Severity Severity
	Code     string // "unknown_variable" or "unknown_value"
	Message  string
	Span     Span // the variable or the text literal as written, delimiters included
	// The whole word to write in place of the span, delimiters included ("%%LVF_speed%%");
	// "" when there is none.
	Suggestion string
}

// Declarations are the variables a project declares, as cexpr.json holds them:
//
//	{"variables": {"LVF_speed": {"doc": "vehicle speed in km/h"},
//	               "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}},
//	 "strict": false}
//
// Immutable: any number of goroutines may check and compile against them at once. A checker
// given them keeps its own reference, so they may be closed before it.
type Declarations struct{ d *C.cexpr_decls }

// cString copies s into C memory, to be freed by the caller; ErrInvalid for a NUL inside.
func cString(s string) (*C.char, error) {
	if strings.IndexByte(s, 0) >= 0 {
		return nil, ErrInvalid
	}
	return C.CString(s), nil
}

// LoadDeclarations loads the declarations file at the path. Declarations that cannot be used
// are a *LoadError.
func LoadDeclarations(path string) (*Declarations, error) {
	p, err := cString(path)
	if err != nil {
		return nil, err
	}
	defer C.free(unsafe.Pointer(p))
	var d *C.cexpr_decls
	status := C.cexpr_decls_load(p, &d)
	return loaded(status, d)
}

// DeclarationsFromJSON loads declarations from JSON text, which name names in the diagnostics.
func DeclarationsFromJSON(json string, name string) (*Declarations, error) {
	n, err := cString(name)
	if err != nil {
		return nil, err
	}
	defer C.free(unsafe.Pointer(n))
	var d *C.cexpr_decls
	j, length := textOf(json)
	status := C.cexpr_decls_from_json(j, length, n, &d)
	runtime.KeepAlive(json)
	return loaded(status, d)
}

// loaded gives the handle a load made, or the one problem of declarations that cannot be used.
func loaded(status C.int, d *C.cexpr_decls) (*Declarations, error) {
	if d == nil {
		if err := statusError(status); err != nil {
			return nil, err
		}
		return nil, ErrInternal
	}
	declarations := &Declarations{d}
	if status == C.CEXPR_FAILED {
		defer declarations.Close()
		problems := declarations.Diagnostics()
		if len(problems) == 0 {
			return nil, ErrInternal
		}
		return nil, &LoadError{problems[0]}
	}
	if err := statusError(status); err != nil {
		declarations.Close()
		return nil, err
	}
	runtime.SetFinalizer(declarations, (*Declarations).Close)
	return declarations, nil
}

// Close releases the declarations; checkers given them keep their own reference.
func (d *Declarations) Close() {
	if d.d != nil {
		C.cexpr_decls_free(d.d)
		d.d = nil
	}
}

// Len is how many variables are declared.
func (d *Declarations) Len() int {
	n := int(C.cexpr_decls_variable_count(d.d))
	runtime.KeepAlive(d)
	return n
}

// Diagnostics gives the problems of members that the load left out (a name without a prefix, a
// member of the wrong type, an unknown key), in the file's order.
func (d *Declarations) Diagnostics() []FileDiagnostic {
	count := int(C.cexpr_decls_diagnostic_count(d.d))
	out := make([]FileDiagnostic, 0, count)
	for i := 0; i < count; i++ {
		var f C.cexpr_file_diagnostic
		f.size = C.size_t(unsafe.Sizeof(f))
		if C.cexpr_decls_diagnostic_at(d.d, C.size_t(i), &f) != C.CEXPR_OK {
			continue
		}
		out = append(out, FileDiagnostic{
			Severity: Severity(f.severity),
			Code:     C.GoString(f.code),
			Message:  C.GoStringN(f.message, C.int(f.message_length)),
			File:     C.GoStringN(f.file, C.int(f.file_length)),
			Key:      C.GoStringN(f.key, C.int(f.key_length)),
			Start:    placeOf(f.start),
			End:      placeOf(f.end),
		})
	}
	runtime.KeepAlive(d)
	return out
}

// Check checks the text against the declarations: the findings in text order. With strict they
// are errors, as they are when the file says "strict": true.
func (d *Declarations) Check(text string, strict bool) ([]Finding, error) {
	return withChecker(func(k *Checker) ([]Finding, error) {
		if err := k.SetDeclarations(d); err != nil {
			return nil, err
		}
		findings, _, err := k.CheckDeclared(text, strict)
		return findings, err
	})
}

// SetDeclarations gives the checker declarations that its checks from now on read texts
// against, or takes them away (nil). The checker keeps its own reference.
func (k *Checker) SetDeclarations(d *Declarations) error {
	var raw *C.cexpr_decls
	if d != nil {
		if d.d == nil {
			return ErrInvalid
		}
		raw = d.d
	}
	err := statusError(C.cexpr_checker_set_decls(k.c, raw))
	runtime.KeepAlive(d)
	return err
}

// CheckDeclared checks the text, and against the checker's declarations: their findings in text
// order (none without declarations), with the check. With strict the findings are errors. A text
// with a syntax error gets unknown variables only.
func (k *Checker) CheckDeclared(text string, strict bool) ([]Finding, CheckResult, error) {
	var flags C.unsigned
	if strict {
		flags = C.CEXPR_CHECK_STRICT
	}
	r, err := k.run(text, flags)
	if err != nil {
		return nil, r, err
	}
	count := int(C.cexpr_checker_diagnostic_count(k.c))
	findings := make([]Finding, 0, count)
	for i := 0; i < count; i++ {
		var d C.cexpr_diagnostic
		d.size = C.size_t(unsafe.Sizeof(d))
		if err := statusError(C.cexpr_checker_diagnostic_at(k.c, C.size_t(i), &d)); err != nil {
			return nil, r, err
		}
		findings = append(findings, Finding{
			Severity:   Severity(d.severity),
			Code:       C.GoString(d.code),
			Message:    C.GoStringN(d.message, C.int(d.message_length)),
			Span:       spanOf(d.span),
			Suggestion: C.GoStringN(d.suggestion, C.int(d.suggestion_length)),
		})
	}
	return findings, r, nil
}

// CompileDeclared compiles the text against declarations: as Compile, and a text that uses a
// variable they do not declare is a *Failure of kind UnknownVariable at the first such use (its
// token and span), the closest declared name in the message when one is close. A syntax error
// comes first; the token read past a complete expression is not checked.
func CompileDeclared(text string, d *Declarations) (*Program, error) {
	if d == nil || d.d == nil {
		return nil, ErrInvalid
	}
	h, err := newResult()
	if err != nil {
		return nil, err
	}
	defer h.free()
	var p *C.cexpr_program
	t, n := textOf(text)
	status := C.cexpr_compile_declared(t, n, d.d, &p, h.r)
	runtime.KeepAlive(text)
	runtime.KeepAlive(d)
	if status == C.CEXPR_FAILED {
		return nil, h.failure()
	}
	if err := statusError(status); err != nil {
		return nil, err
	}
	program := &Program{p}
	runtime.SetFinalizer(program, (*Program).Close)
	return program, nil
}
