// Package cexpr checks texts of cexpr's keyword-based expression language
// ("%%LVF_speed%% %%GT%% 3"), lists their tokens and variables, checks them against a project's
// declared variables (Declarations), and compiles and evaluates them, through the library's C
// interface (libcexpr_c, found with pkg-config as cexpr-c). Every answer is the C++ library's.
//
// Texts are Go strings taken as bytes: NUL and bytes that are not UTF-8 pass through, and
// positions and spans count bytes. Errors in a text are part of a check's answer; a compile or
// an evaluation that fails returns a *Failure, and a call the library cannot carry out one of
// the Err values.
//
// SPDX-License-Identifier: MIT
package cexpr

/*
#cgo pkg-config: cexpr-c
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <cexpr_c.h>

extern int cexprGoResolve(void*, char*, size_t, cexpr_value*);

// The resolver is a Go function exported to C; its handle travels as the user pointer.
static int cexpr_go_evaluate_with(const cexpr_program* program, uintptr_t handle,
                                  cexpr_result* result) {
    return cexpr_evaluate_with(program, (cexpr_resolver)cexprGoResolve, (void*)handle, result);
}
*/
import "C"

import (
	"errors"
	"fmt"
	"reflect"
	"runtime"
	"runtime/cgo"
	"unsafe"
)

// Errors of calls the library could not carry out.
var (
	ErrNoMemory = errors.New("cexpr: out of memory")
	ErrTooLong  = errors.New("cexpr: the text is too long")
	ErrStopped  = errors.New("cexpr: stopped by the resolver")
	ErrInvalid  = errors.New("cexpr: invalid argument")
	ErrInternal = errors.New("cexpr: internal failure of the library")
	// A build of the library without the loader of declarations.
	ErrUnsupported = errors.New("cexpr: this build of the library has no declarations loader")
)

func statusError(status C.int) error {
	switch status {
	case C.CEXPR_OK, C.CEXPR_FAILED:
		return nil
	case C.CEXPR_E_NO_MEMORY:
		return ErrNoMemory
	case C.CEXPR_E_TOO_LONG:
		return ErrTooLong
	case C.CEXPR_E_STOPPED:
		return ErrStopped
	case C.CEXPR_E_INVALID:
		return ErrInvalid
	case C.CEXPR_E_UNSUPPORTED:
		return ErrUnsupported
	}
	return ErrInternal
}

// textOf gives the bytes of a Go string to C for the length of a call, without a copy.
func textOf(s string) (*C.char, C.size_t) {
	header := (*reflect.StringHeader)(unsafe.Pointer(&s))
	return (*C.char)(unsafe.Pointer(header.Data)), C.size_t(len(s))
}

// Version is the library's version, "1.0.0".
func Version() string { return C.GoString(C.cexpr_version()) }

// ErrorCode is a code of the core's error record.
type ErrorCode int

const (
	ErrNone            ErrorCode = 0
	ErrCbraExpected    ErrorCode = 2
	ErrTypeMismatch    ErrorCode = 4
	ErrUnexpectedToken ErrorCode = 5
	ErrWordDelimiter   ErrorCode = 6
	ErrNumberFormat    ErrorCode = 7
)

// Name is "ERR_CBRA_EXPECTED" and so on.
func (c ErrorCode) Name() string { return C.GoString(C.cexpr_code_name(C.int32_t(c))) }

// TokenKind is a token kind: 0 to 18 the operators, then the operands.
type TokenKind int

const (
	TokenNumVar  TokenKind = 19
	TokenTextVar TokenKind = 20
	TokenNumber  TokenKind = 21
	TokenText    TokenKind = 22
)

// Name is "TOKEN_NUMVAR" and so on.
func (k TokenKind) Name() string { return C.GoString(C.cexpr_token_name(C.int32_t(k))) }

// VarType is a variable kind: the prefix of a variable.
type VarType int

// Name is "VARTYPE_LVF" and so on.
func (v VarType) Name() string { return C.GoString(C.cexpr_var_type_name(C.int32_t(v))) }

// Prefix is "LVF_" and so on, "" for none.
func (v VarType) Prefix() string { return C.GoString(C.cexpr_var_prefix(C.int32_t(v))) }

// Span is bytes [Start, End) of a text; {-1, -1} for none.
type Span struct{ Start, End int }

func spanOf(s C.cexpr_span) Span { return Span{int(s.start), int(s.end)} }

// CheckResult is what a check found.
type CheckResult struct {
	Code     ErrorCode
	Name     string
	Message  string // for people; "well formed" for a text without error
	Position int    // the error's byte position, -1 for none
	// The offending token of an error.
	Offending Span
	// For a well-formed text whose expression is complete before the text ends: the index of
	// the token at which it ended (read but not part of it) and its span; otherwise -1.
	EndedAt     int
	EndedAtSpan Span
	TokenCount  int
}

// OK says whether the text is well formed.
func (r CheckResult) OK() bool { return r.Code == ErrNone }

// Token is a token as an evaluator receives it, with its place in the text.
type Token struct {
	Index          int
	Kind           TokenKind
	VarType        VarType
	Span           Span   // as written: a word with its delimiters
	Text           string // delivered: without delimiters, a variable without its prefix
	TextSpan       Span
	EndsExpression bool // the token read past a complete expression
}

// Variable is a variable that an expression uses.
type Variable struct {
	Name    string // full name, prefix included
	Kind    TokenKind
	VarType VarType
}

// Checker keeps its memory from one check to the next; used by one goroutine at a time.
type Checker struct{ c *C.cexpr_checker }

// NewChecker makes a checker; Close releases it.
func NewChecker() (*Checker, error) {
	var c *C.cexpr_checker
	if err := statusError(C.cexpr_checker_new(&c)); err != nil {
		return nil, err
	}
	checker := &Checker{c}
	runtime.SetFinalizer(checker, (*Checker).Close)
	return checker, nil
}

// Close releases the checker.
func (k *Checker) Close() {
	if k.c != nil {
		C.cexpr_checker_free(k.c)
		k.c = nil
	}
}

func (k *Checker) run(text string, flags C.unsigned) (CheckResult, error) {
	var r C.cexpr_check_result
	r.size = C.size_t(unsafe.Sizeof(r))
	p, n := textOf(text)
	status := C.cexpr_check(k.c, p, n, flags, &r)
	runtime.KeepAlive(text)
	if err := statusError(status); err != nil {
		return CheckResult{}, err
	}
	return CheckResult{
		Code:        ErrorCode(r.code),
		Name:        C.GoString(r.name),
		Message:     C.GoStringN(r.message, C.int(r.message_length)),
		Position:    int(r.position),
		Offending:   spanOf(r.offending),
		EndedAt:     int(r.ended_at),
		EndedAtSpan: spanOf(r.ended_at_span),
		TokenCount:  int(r.token_count),
	}, nil
}

// Check checks the text.
func (k *Checker) Check(text string) (CheckResult, error) { return k.run(text, 0) }

// Tokens checks the text and gives every token it read, with the check.
func (k *Checker) Tokens(text string) ([]Token, CheckResult, error) {
	r, err := k.run(text, C.CEXPR_CHECK_KEEP_TOKENS)
	if err != nil {
		return nil, r, err
	}
	count := int(C.cexpr_checker_token_count(k.c))
	tokens := make([]Token, 0, count)
	for i := 0; i < count; i++ {
		var t C.cexpr_token
		t.size = C.size_t(unsafe.Sizeof(t))
		if err := statusError(C.cexpr_checker_token_at(k.c, C.size_t(i), &t)); err != nil {
			return nil, r, err
		}
		textSpan := spanOf(t.text)
		tokens = append(tokens, Token{
			Index:          int(t.index),
			Kind:           TokenKind(t.kind),
			VarType:        VarType(t.var_type),
			Span:           spanOf(t.span),
			Text:           text[textSpan.Start:textSpan.End],
			TextSpan:       textSpan,
			EndsExpression: t.ends_expression != 0,
		})
	}
	return tokens, r, nil
}

// Variables gives the variables that the text's expression uses, each once, in order of first
// use.
func (k *Checker) Variables(text string) ([]Variable, error) {
	if _, err := k.run(text, 0); err != nil {
		return nil, err
	}
	count := int(C.cexpr_checker_variable_count(k.c))
	variables := make([]Variable, 0, count)
	for i := 0; i < count; i++ {
		var v C.cexpr_variable
		v.size = C.size_t(unsafe.Sizeof(v))
		if err := statusError(C.cexpr_checker_variable_at(k.c, C.size_t(i), &v)); err != nil {
			return nil, err
		}
		variables = append(variables, Variable{
			Name:    text[v.name.start:v.name.end],
			Kind:    TokenKind(v.kind),
			VarType: VarType(v.var_type),
		})
	}
	return variables, nil
}

func withChecker[T any](use func(*Checker) (T, error)) (T, error) {
	k, err := NewChecker()
	if err != nil {
		var zero T
		return zero, err
	}
	defer k.Close()
	return use(k)
}

// Check checks the text: the record, its message, the offending token, the early end.
func Check(text string) (CheckResult, error) {
	return withChecker(func(k *Checker) (CheckResult, error) { return k.Check(text) })
}

// Tokens gives the tokens of the text as an evaluator receives them.
func Tokens(text string) ([]Token, error) {
	return withChecker(func(k *Checker) ([]Token, error) {
		tokens, _, err := k.Tokens(text)
		return tokens, err
	})
}

// Variables gives the variables of the text's expression, each once, in order of first use.
func Variables(text string) ([]Variable, error) {
	return withChecker(func(k *Checker) ([]Variable, error) { return k.Variables(text) })
}

// CheckRecord gives only the code and the byte position (-1 for none), the cheapest check.
func CheckRecord(text string) (ErrorCode, int, error) {
	var code, position C.int32_t
	p, n := textOf(text)
	status := C.cexpr_check_record(p, n, &code, &position)
	runtime.KeepAlive(text)
	return ErrorCode(code), int(position), statusError(status)
}

// Kind is the kind of a value.
type Kind int

const (
	Number Kind = iota
	Text
	Truth
)

// Value is a number, a text (bytes) or a truth value.
type Value struct {
	kind   Kind
	number float64
	text   string
	truth  bool
}

func NumberValue(x float64) Value { return Value{kind: Number, number: x} }
func TextValue(s string) Value    { return Value{kind: Text, text: s} }
func TruthValue(b bool) Value     { return Value{kind: Truth, truth: b} }

func (v Value) Kind() Kind      { return v.kind }
func (v Value) Number() float64 { return v.number }
func (v Value) Text() string    { return v.text }
func (v Value) Truth() bool     { return v.truth }

// String writes numbers as the library and the tool do (the shortest form that reads back
// exactly: "100000", "0.1", "1e+21", "inf"), texts as they are, truth values as true or false.
func (v Value) String() string {
	switch v.kind {
	case Number:
		return FormatNumber(v.number)
	case Text:
		return v.text
	}
	if v.truth {
		return "true"
	}
	return "false"
}

// FormatNumber writes a number as the library does.
func FormatNumber(x float64) string {
	var buffer [40]C.char
	var length C.size_t
	if C.cexpr_format_number(C.double(x), &buffer[0], C.size_t(len(buffer)), &length) != C.CEXPR_OK {
		return fmt.Sprint(x)
	}
	return C.GoStringN(&buffer[0], C.int(length))
}

// valueOf reads a variable's value given as a Value, a float64, an int, a string or a bool.
func valueOf(v any) (Value, bool) {
	switch x := v.(type) {
	case Value:
		return x, true
	case float64:
		return NumberValue(x), true
	case int:
		return NumberValue(float64(x)), true
	case string:
		return TextValue(x), true
	case bool:
		return TruthValue(x), true
	}
	return Value{}, false
}

// FailureKind says what failed.
type FailureKind int

const (
	Syntax FailureKind = iota // the core rejects the text (Compile only)
	UnknownVariable
	DivisionByZero
	WrongKind      // an operand or a variable's value of the wrong kind
	LeftoverTokens // a token after a complete expression ("1 2")
	NotANumber
)

// Failure is a failed compile or evaluation: what failed, where, and the record of cexpr's
// evaluator protocol (the core's record for a syntax error).
type Failure struct {
	Kind     FailureKind
	Message  string
	Token    int  // the failing token's index, -1 for none
	Span     Span // its bytes (or the malformed word, or an empty span at the end)
	Code     ErrorCode
	Position int
}

func (f *Failure) Error() string { return f.Message }

// result is a result handle of the C interface, for one call.
type result struct{ r *C.cexpr_result }

func newResult() (result, error) {
	var r *C.cexpr_result
	return result{r}, statusError(C.cexpr_result_new(&r))
}

func (h result) free() { C.cexpr_result_free(h.r) }

func (h result) failure() *Failure {
	var kind, token, code, position C.int32_t
	var message *C.char
	var length C.size_t
	var span C.cexpr_span
	C.cexpr_result_failure(h.r, &kind)
	C.cexpr_result_message(h.r, &message, &length)
	C.cexpr_result_token(h.r, &token)
	C.cexpr_result_span(h.r, &span)
	C.cexpr_result_record(h.r, &code, &position)
	return &Failure{FailureKind(kind), C.GoStringN(message, C.int(length)), int(token),
		spanOf(span), ErrorCode(code), int(position)}
}

// outcome reads the value or the failure that a call with this status left in the handle.
func (h result) outcome(status C.int) (Value, error) {
	if status == C.CEXPR_FAILED {
		return Value{}, h.failure()
	}
	if err := statusError(status); err != nil {
		return Value{}, err
	}
	var kind C.int32_t
	C.cexpr_result_kind(h.r, &kind)
	switch kind {
	case C.CEXPR_KIND_NUMBER:
		var x C.double
		C.cexpr_result_number(h.r, &x)
		return NumberValue(float64(x)), nil
	case C.CEXPR_KIND_TRUTH:
		var t C.int32_t
		C.cexpr_result_truth(h.r, &t)
		return TruthValue(t != 0), nil
	}
	var p *C.char
	var length C.size_t
	C.cexpr_result_text(h.r, &p, &length)
	return TextValue(C.GoStringN(p, C.int(length))), nil
}

// Program is a compiled expression: immutable, it may be evaluated by any number of goroutines
// at once.
type Program struct{ p *C.cexpr_program }

// Compile compiles the text; a text the core rejects is a *Failure of kind Syntax.
func Compile(text string) (*Program, error) {
	h, err := newResult()
	if err != nil {
		return nil, err
	}
	defer h.free()
	var p *C.cexpr_program
	t, n := textOf(text)
	status := C.cexpr_compile(t, n, &p, h.r)
	runtime.KeepAlive(text)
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

// Close releases the program; it must not be evaluated afterwards.
func (p *Program) Close() {
	if p.p != nil {
		C.cexpr_program_free(p.p)
		p.p = nil
	}
}

// ProgramVariable is a variable of a program, in order of first use.
type ProgramVariable struct {
	Name string // full name, prefix included
	Kind Kind   // what its prefix needs: Number or Text
}

// Variables gives the variables the program uses.
func (p *Program) Variables() []ProgramVariable {
	count := int(C.cexpr_program_variable_count(p.p))
	out := make([]ProgramVariable, 0, count)
	for i := 0; i < count; i++ {
		var v C.cexpr_program_variable
		v.size = C.size_t(unsafe.Sizeof(v))
		if C.cexpr_program_variable_at(p.p, C.size_t(i), &v) == C.CEXPR_OK {
			kind := Number
			if v.kind == C.CEXPR_KIND_TEXT {
				kind = Text
			}
			out = append(out, ProgramVariable{C.GoStringN(v.name, C.int(v.name_length)), kind})
		}
	}
	runtime.KeepAlive(p)
	return out
}

// Vars gives variables by full name ("LVF_speed"), each a Value, float64, int, string or bool.
type Vars map[string]any

// Evaluate evaluates the program with the variables; a variable not given is unknown.
func (p *Program) Evaluate(vars Vars) (Value, error) {
	// Go memory holding pointers may not be handed to C: the array and every name and text
	// are copied into one block of C memory for the call.
	size := 0
	for name, v := range vars {
		value, ok := valueOf(v)
		if !ok {
			return Value{}, fmt.Errorf("cexpr: %s: a %T is not a value", name, v)
		}
		size += len(name) + len(value.text)
	}
	entry := int(unsafe.Sizeof(C.cexpr_named_value{}))
	block := C.malloc(C.size_t(len(vars)*entry + size + 1))
	if block == nil {
		return Value{}, ErrNoMemory
	}
	defer C.free(block)
	entries := unsafe.Slice((*C.cexpr_named_value)(block), len(vars))
	bytes := unsafe.Slice((*byte)(unsafe.Add(block, len(vars)*entry)), size+1)
	at := 0
	place := func(s string) (*C.char, C.size_t) {
		p := (*C.char)(unsafe.Pointer(&bytes[at]))
		at += copy(bytes[at:], s)
		return p, C.size_t(len(s))
	}
	i := 0
	for name, v := range vars {
		value, _ := valueOf(v)
		e := &entries[i]
		*e = C.cexpr_named_value{}
		e.name, e.name_length = place(name)
		e.kind = C.int32_t(value.kind)
		e.number = C.double(value.number)
		if value.kind == Truth && value.truth {
			e.number = 1
		}
		e.text, e.text_length = place(value.text)
		i++
	}
	h, err := newResult()
	if err != nil {
		return Value{}, err
	}
	defer h.free()
	status := C.cexpr_evaluate(p.p, (*C.cexpr_named_value)(block), C.size_t(len(vars)), h.r)
	runtime.KeepAlive(p)
	return h.outcome(status)
}

// Resolver gives a variable's value by full name: a Value, float64, int, string or bool, and
// true; or false when the name is unknown. An evaluation asks it once for each of the program's
// variables, in the order of Variables, before the computation starts.
type Resolver func(name string) (any, bool)

type resolving struct {
	resolve  Resolver
	text     unsafe.Pointer // C copy of the last text handed back, freed after the call
	failed   error
	panicked *any
}

// EvaluateWith evaluates the program, asking the resolver for the variables' values.
func (p *Program) EvaluateWith(resolve Resolver) (Value, error) {
	h, err := newResult()
	if err != nil {
		return Value{}, err
	}
	defer h.free()
	state := &resolving{resolve: resolve}
	handle := cgo.NewHandle(state)
	defer handle.Delete()
	status := C.cexpr_go_evaluate_with(p.p, C.uintptr_t(handle), h.r)
	runtime.KeepAlive(p)
	if state.text != nil {
		C.free(state.text)
	}
	if state.panicked != nil {
		panic(*state.panicked)
	}
	if state.failed != nil {
		return Value{}, state.failed
	}
	return h.outcome(status)
}

// Evaluate compiles the text and evaluates it with the variables.
func Evaluate(text string, vars Vars) (Value, error) {
	p, err := Compile(text)
	if err != nil {
		return Value{}, err
	}
	defer p.Close()
	return p.Evaluate(vars)
}
