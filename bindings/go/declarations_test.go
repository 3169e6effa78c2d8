// Declared variables through the Go binding: the declarations table shared with the C++, C,
// Python and Rust suites (every finding's severity, code, span and suggestion, in order, and the
// compile against the same set), files that cannot be used (each one clear error with its place),
// partial loads, checkers that outlive their declarations, and goroutines sharing declarations.
//
// SPDX-License-Identifier: MIT
package cexpr

import (
	"errors"
	"fmt"
	"os"
	"path/filepath"
	"reflect"
	"strconv"
	"strings"
	"sync"
	"testing"
)

type declaredCase struct {
	line     int
	group    string
	set      string
	strict   bool
	text     string
	findings []Finding // Severity, Code, Span and Suggestion
}

// declarationsTable reads tests/data/declarations_table.tsv: its sets, loaded, and its cases.
func declarationsTable(t *testing.T) (map[string]*Declarations, []declaredCase) {
	table, err := os.ReadFile(filepath.Join("..", "..", "tests", "data", "declarations_table.tsv"))
	if err != nil {
		t.Fatal(err)
	}
	sets := map[string]*Declarations{}
	var cases []declaredCase
	for number, line := range strings.Split(string(table), "\n") {
		line = strings.TrimSuffix(line, "\r")
		if line == "" || line[0] == '#' {
			continue
		}
		fields := strings.Split(line, "\t")
		switch {
		case fields[0] == "declarations" && len(fields) == 3:
			d, err := DeclarationsFromJSON(fields[2], fields[1])
			if err != nil {
				t.Fatalf("set %s: %v", fields[1], err)
			}
			if problems := d.Diagnostics(); len(problems) != 0 {
				t.Fatalf("set %s: %v", fields[1], problems)
			}
			sets[fields[1]] = d
		case fields[0] == "case" && len(fields) >= 5 && (fields[3] == "lenient" || fields[3] == "strict"):
			c := declaredCase{number + 1, fields[1], fields[2], fields[3] == "strict",
				unescape(fields[4]), []Finding{}}
			for _, f := range fields[5:] {
				parts := strings.SplitN(f, " ", 5)
				start, _ := strconv.Atoi(parts[2])
				end, _ := strconv.Atoi(parts[3])
				severity := SeverityWarning
				if parts[0] == "error" {
					severity = SeverityError
				}
				finding := Finding{Severity: severity, Code: parts[1], Span: Span{start, end}}
				if len(parts) == 5 {
					finding.Suggestion = unescape(parts[4])
				}
				c.findings = append(c.findings, finding)
			}
			cases = append(cases, c)
		default:
			t.Fatalf("cannot read line %d of the declarations table: %q", number+1, line)
		}
	}
	if len(sets) < 3 || len(cases) < 50 {
		t.Fatalf("%d sets and %d cases read", len(sets), len(cases))
	}
	return sets, cases
}

func TestDeclarationsTable(t *testing.T) {
	sets, cases := declarationsTable(t)
	k, err := NewChecker()
	if err != nil {
		t.Fatal(err)
	}
	defer k.Close()
	groups := map[string]bool{}
	for _, c := range cases {
		groups[c.group] = true
		if err := k.SetDeclarations(sets[c.set]); err != nil {
			t.Fatal(err)
		}
		found, _, err := k.CheckDeclared(c.text, c.strict)
		if err != nil {
			t.Fatal(err)
		}
		got := make([]Finding, 0, len(found))
		for _, f := range found {
			got = append(got, Finding{Severity: f.Severity, Code: f.Code, Span: f.Span,
				Suggestion: f.Suggestion})
			// The message names what is wrong as written.
			named := c.text[f.Span.Start:f.Span.End]
			if f.Code == "unknown_variable" {
				named = named[2 : len(named)-2]
			}
			if !strings.Contains(f.Message, named) {
				t.Errorf("line %d: %q does not name %q", c.line, f.Message, named)
			}
		}
		if !reflect.DeepEqual(got, c.findings) {
			t.Errorf("line %d: %q: %+v, want %+v", c.line, c.text, got, c.findings)
		}
	}
	if len(groups) != 3 || !groups["Declared"] || !groups["UnknownVariable"] || !groups["UnknownValue"] {
		t.Errorf("groups %v", groups)
	}
}

// Compiling against the set fails where the check finds an unknown variable, at the first one,
// and compiles as without declarations otherwise; a syntax error stays the core's.
func TestDeclarationsTableCompiles(t *testing.T) {
	sets, cases := declarationsTable(t)
	refused := 0
	for _, c := range cases {
		var firstUnknown *Span
		for i := range c.findings {
			if c.findings[i].Code == "unknown_variable" {
				firstUnknown = &c.findings[i].Span
				break
			}
		}
		declared, declaredErr := CompileDeclared(c.text, sets[c.set])
		plain, plainErr := Compile(c.text)
		switch {
		case plainErr != nil:
			if !reflect.DeepEqual(declaredErr, plainErr) {
				t.Errorf("line %d: %v, want %v", c.line, declaredErr, plainErr)
			}
		case firstUnknown == nil:
			if declaredErr != nil {
				t.Errorf("line %d: %v", c.line, declaredErr)
			}
		default:
			var f *Failure
			if !errors.As(declaredErr, &f) || f.Kind != UnknownVariable || f.Span != *firstUnknown {
				t.Errorf("line %d: %#v, want an unknown variable at %v", c.line, declaredErr, *firstUnknown)
			}
			refused++
		}
		for _, p := range []*Program{declared, plain} {
			if p != nil {
				p.Close()
			}
		}
	}
	if refused < 10 {
		t.Errorf("%d texts refused", refused)
	}
}

func TestCompileDeclared(t *testing.T) {
	d, err := DeclarationsFromJSON(`{"variables": {"LVF_speed": {}, "GVF_limit": {}}}`, "cexpr.json")
	if err != nil {
		t.Fatal(err)
	}
	defer d.Close()
	_, err = CompileDeclared("%%LVF_speed%% %%ADD%% %%GVF_limt%%", d)
	var f *Failure
	if !errors.As(err, &f) || f.Kind != UnknownVariable || f.Token != 2 || f.Span != (Span{22, 34}) ||
		!strings.Contains(f.Message, "did you mean GVF_limit?") {
		t.Fatalf("%#v", err)
	}
	p, err := CompileDeclared("%%LVF_speed%% %%ADD%% %%GVF_limit%%", d)
	if err != nil {
		t.Fatal(err)
	}
	defer p.Close()
	if v, err := p.Evaluate(Vars{"LVF_speed": 1, "GVF_limit": 2}); err != nil || v.Number() != 3 {
		t.Errorf("%v %v", v, err)
	}
	if _, err := CompileDeclared("1", nil); err != ErrInvalid {
		t.Errorf("%v", err)
	}
}

// A source that cannot be used is one error, with the file named and the place of the fault.
func TestBadDeclarationsFiles(t *testing.T) {
	dir := t.TempDir()
	cases := []struct {
		content      string
		code         string
		line, column int
	}{
		{"not json", "not_json", 1, 2},
		{"{\"variables\": {\"LVF_\xff\": {}}}", "not_json", 1, 21}, // the byte that is not UTF-8
		{"[1]", "not_an_object", 1, 1},
		{"{\n  \"strict\": true}", "no_variables", 1, 1},
	}
	for _, c := range cases {
		path := filepath.Join(dir, "cexpr.json")
		if err := os.WriteFile(path, []byte(c.content), 0o644); err != nil {
			t.Fatal(err)
		}
		_, fromFile := LoadDeclarations(path)
		_, fromText := DeclarationsFromJSON(c.content, "inline.json")
		for _, got := range []struct {
			err  error
			name string
		}{{fromFile, path}, {fromText, "inline.json"}} {
			var e *LoadError
			if !errors.As(got.err, &e) {
				t.Fatalf("%q: %v", c.content, got.err)
			}
			if e.Severity != SeverityError || e.Code != c.code || e.File != got.name ||
				e.Start.Line != c.line || e.Start.Column != c.column {
				t.Errorf("%q: %+v", c.content, e.FileDiagnostic)
			}
			want := fmt.Sprintf("%s:%d:%d: error: %s", got.name, c.line, c.column, e.Message)
			if e.Error() != want {
				t.Errorf("%q, want %q", e.Error(), want)
			}
		}
	}
	var e *LoadError
	if _, err := LoadDeclarations("no/such/cexpr.json"); !errors.As(err, &e) || e.Code != "cannot_read" ||
		e.Start.Line != 0 || !strings.HasPrefix(e.Error(), "no/such/cexpr.json: error: ") {
		t.Errorf("%v", err)
	}
	if _, err := LoadDeclarations("a\x00b"); err != ErrInvalid {
		t.Errorf("%v", err)
	}
}

func TestDeclarationsFileAndItsProblems(t *testing.T) {
	d, err := LoadDeclarations(filepath.Join("..", "..", "examples", "cexpr.json"))
	if err != nil {
		t.Fatal(err)
	}
	if d.Len() != 2 || len(d.Diagnostics()) != 0 {
		t.Errorf("%d %v", d.Len(), d.Diagnostics())
	}
	d.Close()
	d, err = DeclarationsFromJSON("{\"variables\": {\"speed\": {},\n  \"LVF_a\": {\"doc\": 3}}, \"strikt\": true}",
		"project.json")
	if err != nil {
		t.Fatal(err)
	}
	defer d.Close()
	type problem struct {
		severity     Severity
		code, key    string
		line, column int
	}
	var got []problem
	for _, p := range d.Diagnostics() {
		got = append(got, problem{p.Severity, p.Code, p.Key, p.Start.Line, p.Start.Column})
	}
	want := []problem{{SeverityError, "bad_name", "/variables/speed", 1, 16},
		{SeverityError, "bad_doc", "/variables/LVF_a/doc", 2, 20},
		{SeverityWarning, "unknown_key", "/strikt", 2, 25}}
	if d.Len() != 1 || !reflect.DeepEqual(got, want) {
		t.Errorf("%d %+v", d.Len(), got)
	}
}

func TestStrictAndACheckerKeepsItsDeclarations(t *testing.T) {
	k, err := NewChecker()
	if err != nil {
		t.Fatal(err)
	}
	defer k.Close()
	d, err := DeclarationsFromJSON(`{"variables": {"LVF_speed": {}}}`, "")
	if err != nil {
		t.Fatal(err)
	}
	if found, err := d.Check("%%LVF_sped%%", true); err != nil || found[0].Severity != SeverityError {
		t.Errorf("%v %v", found, err)
	}
	if err := k.SetDeclarations(d); err != nil {
		t.Fatal(err)
	}
	d.Close()
	found, r, err := k.CheckDeclared("%%LVF_sped%% %%GT%% 1", false)
	if err != nil || !r.OK() || len(found) != 1 || found[0].Severity != SeverityWarning ||
		found[0].Suggestion != "%%LVF_speed%%" {
		t.Errorf("%+v %v", found, err)
	}
	if err := k.SetDeclarations(d); err != ErrInvalid {
		t.Errorf("a closed set: %v", err)
	}
	strict, err := DeclarationsFromJSON(`{"variables": {"LVF_speed": {}}, "strict": true}`, "")
	if err != nil {
		t.Fatal(err)
	}
	defer strict.Close()
	if found, err := strict.Check("%%LVF_sped%%", false); err != nil || found[0].Severity != SeverityError {
		t.Errorf("%v %v", found, err)
	}
	if err := k.SetDeclarations(nil); err != nil {
		t.Fatal(err)
	}
	if found, _, err := k.CheckDeclared("%%LVF_sped%%", true); err != nil || len(found) != 0 {
		t.Errorf("%v %v", found, err)
	}
}

func TestGoroutinesShareDeclarations(t *testing.T) {
	d, err := DeclarationsFromJSON(`{"variables": {"LVF_speed": {}}}`, "")
	if err != nil {
		t.Fatal(err)
	}
	defer d.Close()
	var wg sync.WaitGroup
	for i := 0; i < 4; i++ {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			text := "%%LVF_sp" + strings.Repeat("e", i) + "d%% %%GT%% 1"
			for n := 0; n < 200; n++ {
				found, err := d.Check(text, false)
				if err != nil || (len(found) == 0) != (i == 2) {
					t.Errorf("%s: %v %v", text, found, err)
					return
				}
				p, err := CompileDeclared(text, d)
				if (err == nil) != (i == 2) {
					t.Errorf("%s: %v", text, err)
					return
				}
				if p != nil {
					p.Close()
				}
			}
		}(i)
	}
	wg.Wait()
}
