// The Go binding against the native library: generated texts through the binding and through
// the native tool's --json output (cexpr check and cexpr tokens, all texts as lines of one file),
// compared field by field; the grammar table shared with the C++, Python and Rust suites; and
// evaluation, failures, the resolver and goroutines sharing a program.
//
// SPDX-License-Identifier: MIT
package cexpr

import (
	"bytes"
	"encoding/hex"
	"encoding/json"
	"errors"
	"math/rand"
	"os"
	"os/exec"
	"path/filepath"
	"reflect"
	"strconv"
	"strings"
	"sync"
	"testing"
)

const generated = 2500

func tool(t *testing.T) string {
	path := os.Getenv("CEXPR_TOOL")
	if path == "" {
		path = filepath.Join("..", "..", "build", "tools", "cexpr")
	}
	if _, err := os.Stat(path); err != nil {
		t.Fatalf("the native tool %s is missing: build it or set CEXPR_TOOL", path)
	}
	return path
}

// generate builds texts from pieces of the language and pieces that break it, the mixture of the
// Python and Rust suites. None holds a line end or is a blank or comment line.
func generate(count int, seed int64) []string {
	var pieces []string
	keywords := strings.Fields("MULT DIV IMULT IDIV MOD ADD SUB EQU DIFF GT LT LE GE AND OR XOR NOT OBRA CBRA")
	for i := 0; i < 3; i++ {
		for _, k := range keywords {
			pieces = append(pieces, "%%"+k+"%%")
		}
		pieces = append(pieces, "1", "007", "2.5", "1.", "3", "1.2.3", "42")
	}
	for i := 0; i < 2; i++ {
		pieces = append(pieces, "%%LVF_a%%", "%%GVF_speed%%", "%%LBB_n%%", "%%GBB_m%%", "%%LBT_s%%",
			"%%GBT_t%%", "%%abc%%", "%%hello world%%", "%%%%", "%%add%%")
	}
	pieces = append(pieces, "abc", "%%open", "%%", "%", "\x00", "\xff", "%%\xe9\xff%%", "\t", "#")
	rng := rand.New(rand.NewSource(seed))
	texts := make([]string, count)
	for i := range texts {
		var b strings.Builder
		for n := 1 + rng.Intn(12); n > 0; n-- {
			b.WriteString(pieces[rng.Intn(len(pieces))])
			b.WriteString(strings.Repeat(" ", []int{0, 1, 1, 1, 2}[rng.Intn(5)]))
		}
		text := b.String()
		if rest := strings.TrimLeft(text, " \t"); rest == "" || rest[0] == '#' {
			text = "1 " + text
		}
		texts[i] = text
	}
	return texts
}

type object map[string]any

func (o object) int(key string) int { return int(o[key].(float64)) }

// bytes gives a text field's exact bytes: "<key>_hex" when the tool wrote one.
func (o object) bytes(t *testing.T, key string) string {
	if h, ok := o[key+"_hex"].(string); ok {
		b, err := hex.DecodeString(h)
		if err != nil {
			t.Fatal(err)
		}
		return string(b)
	}
	return o[key].(string)
}

func (o object) span(key string) (Span, bool) {
	pair, ok := o[key].([]any)
	if !ok {
		return Span{-1, -1}, false
	}
	return Span{int(pair[0].(float64)), int(pair[1].(float64))}, true
}

// runTool runs `cexpr SUBCOMMAND --json -f FILE` on the texts, one a line.
func runTool(t *testing.T, subcommand string, texts []string) []object {
	file := filepath.Join(t.TempDir(), "texts.txt")
	if err := os.WriteFile(file, []byte(strings.Join(texts, "\n")+"\n"), 0o644); err != nil {
		t.Fatal(err)
	}
	out, err := exec.Command(tool(t), subcommand, "--json", "-f", file).Output()
	var exit *exec.ExitError
	if err != nil && !errors.As(err, &exit) {
		t.Fatal(err)
	}
	var objects []object
	for _, line := range bytes.Split(bytes.TrimRight(out, "\n"), []byte("\n")) {
		var o object
		if err := json.Unmarshal(line, &o); err != nil {
			t.Fatalf("%v: %s", err, line)
		}
		objects = append(objects, o)
	}
	return objects
}

func TestCheckAgreesWithTheTool(t *testing.T) {
	texts := generate(generated, 20261223)
	objects := runTool(t, "check", texts)
	if len(objects) != len(texts) {
		t.Fatalf("%d objects for %d texts", len(objects), len(texts))
	}
	checker, err := NewChecker()
	if err != nil {
		t.Fatal(err)
	}
	defer checker.Close()
	codes := map[ErrorCode]bool{}
	ended := 0
	for _, o := range objects {
		text := texts[o.int("line")-1]
		if o.bytes(t, "text") != text {
			t.Fatalf("line %d is not the text %q", o.int("line"), text)
		}
		r, err := checker.Check(text)
		if err != nil {
			t.Fatal(err)
		}
		span, _ := o.span("span")
		endedAt := -1
		if _, ok := o["ended_at"]; ok {
			endedAt = o.int("ended_at")
		}
		mine := []any{int(r.Code), r.Name, r.Message, r.Position, r.Offending, -1}
		if r.EndedAt >= 0 {
			mine[5] = r.EndedAtSpan.Start
		}
		theirs := []any{o.int("code"), o["name"], o["message"], o.int("position"), span, endedAt}
		if !reflect.DeepEqual(mine, theirs) {
			t.Fatalf("%q:\n binding %v\n tool    %v", text, mine, theirs)
		}
		code, position, err := CheckRecord(text)
		if err != nil || code != r.Code || position != r.Position {
			t.Fatalf("%q: record-only check gives %v at %d (%v)", text, code, position, err)
		}
		codes[r.Code] = true
		if r.EndedAt >= 0 {
			ended++
		}
	}
	if len(codes) != 6 || ended == 0 {
		t.Fatalf("the texts reach codes %v and %d early ends", codes, ended)
	}
}

func TestTokensAgreeWithTheTool(t *testing.T) {
	texts := generate(generated, 7)
	objects := runTool(t, "tokens", texts)
	checker, err := NewChecker()
	if err != nil {
		t.Fatal(err)
	}
	defer checker.Close()
	at, compared := 0, 0
	for line, text := range texts {
		tokens, r, err := checker.Tokens(text)
		if err != nil {
			t.Fatal(err)
		}
		for _, tok := range tokens {
			o := objects[at]
			at++
			span, _ := o.span("span")
			mine := []any{"token", line + 1, tok.Index, tok.Text, tok.Kind.Name(), int(tok.Kind),
				tok.VarType.Name(), int(tok.VarType), tok.Span, tok.EndsExpression}
			theirs := []any{o["type"], o.int("line"), o.int("index"), o.bytes(t, "text"), o["token"],
				o.int("token_value"), o["var_type"], o.int("var_type_value"), span, o["ends_expression"]}
			if !reflect.DeepEqual(mine, theirs) {
				t.Fatalf("%q:\n binding %v\n tool    %v", text, mine, theirs)
			}
			compared++
		}
		o := objects[at]
		at++
		span, _ := o.span("span")
		mine := []any{"record", line + 1, int(r.Code), r.Name, r.Message, r.Position, r.Offending}
		theirs := []any{o["type"], o.int("line"), o.int("code"), o["name"], o["message"],
			o.int("position"), span}
		if !reflect.DeepEqual(mine, theirs) || r.TokenCount != len(tokens) {
			t.Fatalf("%q:\n binding %v\n tool    %v", text, mine, theirs)
		}
	}
	if at != len(objects) || compared < generated {
		t.Fatalf("%d of %d objects read, %d tokens compared", at, len(objects), compared)
	}
}

// unescape undoes the grammar table's escapes (\\ and \xNN).
func unescape(field string) string {
	var b strings.Builder
	for i := 0; i < len(field); i++ {
		if field[i] == '\\' && i+1 < len(field) {
			if field[i+1] == 'x' && i+3 < len(field) {
				v, _ := strconv.ParseUint(field[i+2:i+4], 16, 8)
				b.WriteByte(byte(v))
				i += 3
			} else {
				b.WriteByte(field[i+1])
				i++
			}
		} else {
			b.WriteByte(field[i])
		}
	}
	return b.String()
}

func TestGrammarTable(t *testing.T) {
	table, err := os.ReadFile(filepath.Join("..", "..", "tests", "data", "grammar_table.tsv"))
	if err != nil {
		t.Fatal(err)
	}
	rows := 0
	for _, line := range strings.Split(string(table), "\n") {
		if line == "" || line[0] == '#' {
			continue
		}
		fields := strings.Split(strings.TrimSuffix(line, "\r"), "\t")
		if len(fields) != 5 {
			t.Fatalf("row %q", line)
		}
		rows++
		text := unescape(fields[1])
		r, err := Check(text)
		if err != nil {
			t.Fatal(err)
		}
		if r.Name != fields[2] || strconv.Itoa(r.Position) != fields[3] {
			t.Errorf("%q: %s at %d, the table says %s at %s", text, r.Name, r.Position, fields[2], fields[3])
		}
		tokens, err := Tokens(text)
		if err != nil {
			t.Fatal(err)
		}
		var written []string
		for _, tok := range tokens {
			name := strings.TrimPrefix(tok.Kind.Name(), "TOKEN_")
			switch tok.Kind {
			case TokenNumber, TokenText:
				name += "(" + tok.Text + ")"
			case TokenNumVar, TokenTextVar:
				name += "(" + tok.VarType.Prefix() + tok.Text + ")"
			}
			written = append(written, name)
		}
		if got, want := strings.Join(written, " "), strings.TrimSpace(unescape(fields[4])); got != want {
			t.Errorf("%q: tokens %s, the table says %s", text, got, want)
		}
	}
	if rows < 50 {
		t.Fatalf("only %d rows", rows)
	}
}

func TestCheckAndVariables(t *testing.T) {
	r, err := Check("1 2 %%bad")
	if err != nil || !r.OK() || r.EndedAt != 1 || r.EndedAtSpan != (Span{2, 3}) || r.Offending != (Span{-1, -1}) {
		t.Fatalf("%+v %v", r, err)
	}
	tokens, err := Tokens("%%LBT_a\x00%% %%EQU%% %%\xff%%")
	if err != nil || len(tokens) != 3 || tokens[0].Text != "a\x00" || tokens[0].Span != (Span{0, 10}) ||
		tokens[0].VarType.Prefix() != "LBT_" || tokens[2].Text != "\xff" {
		t.Fatalf("%+v %v", tokens, err)
	}
	vars, err := Variables("%%LVF_speed%% %%GT%% %%GVF_limit%% %%AND%% %%LVF_speed%% %%LT%% 3 %%LBT_x%%")
	if err != nil || len(vars) != 2 || vars[0].Name != "LVF_speed" || vars[1].Name != "GVF_limit" ||
		vars[1].Kind != TokenNumVar {
		t.Fatalf("%+v %v", vars, err)
	}
}

func TestEvaluate(t *testing.T) {
	condition := "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%"
	p, err := Compile(condition)
	if err != nil {
		t.Fatal(err)
	}
	defer p.Close()
	want := []ProgramVariable{{"LVF_speed", Number}, {"LBT_mode", Text}}
	if got := p.Variables(); !reflect.DeepEqual(got, want) {
		t.Fatalf("variables %v", got)
	}
	for mode, truth := range map[string]bool{"auto": true, "manual": false} {
		v, err := p.Evaluate(Vars{"LVF_speed": 3.5, "LBT_mode": mode})
		if err != nil || v.Kind() != Truth || v.Truth() != truth {
			t.Fatalf("%s: %v %v", mode, v, err)
		}
	}
	cases := map[string]string{
		"10 %%SUB%% 2 %%SUB%% 3":                                  "5",
		"%%LBT_a%% %%ADD%% 100000":                                "a100000",
		"%%LBT_nul%% %%ADD%% 1000000000000000000000":              "a\x00b1e+21",
		"%%LVF_n%% %%MULT%% 0.1":                                  "0.1",
		"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%OR%% %%LVF_n%% %%EQU%% 1": "true",
	}
	for text, want := range cases {
		v, err := Evaluate(text, Vars{"LBT_a": "a", "LBT_nul": "a\x00b", "LVF_n": 1})
		if err != nil || v.String() != want {
			t.Errorf("%s: %q %v, want %q", text, v.String(), err, want)
		}
	}
}

func TestFailures(t *testing.T) {
	var f *Failure
	_, err := Evaluate("1 %%DIV%% 0", nil)
	if !errors.As(err, &f) || f.Kind != DivisionByZero || f.Token != 1 || f.Span != (Span{2, 9}) ||
		f.Error() != "division by zero in %%DIV%%" || f.Code != ErrTypeMismatch || f.Position != -1 {
		t.Fatalf("%+v", err)
	}
	_, err = Compile("%%OBRA%% 1")
	if !errors.As(err, &f) || f.Kind != Syntax || f.Code != ErrCbraExpected || f.Position != 10 || f.Token != -1 {
		t.Fatalf("%+v", err)
	}
	_, err = Evaluate("%%LVF_a%% %%ADD%% %%LVF_b%%", Vars{"LVF_a": 1})
	if !errors.As(err, &f) || f.Kind != UnknownVariable || f.Message != "unknown variable LVF_b" || f.Token != 2 {
		t.Fatalf("%+v", err)
	}
	_, err = Evaluate("%%LVF_a%%", Vars{"LVF_a": "1"})
	if !errors.As(err, &f) || f.Kind != WrongKind {
		t.Fatalf("%+v", err)
	}
	_, err = Evaluate("1 2", nil)
	if !errors.As(err, &f) || f.Kind != LeftoverTokens || f.Code != ErrUnexpectedToken {
		t.Fatalf("%+v", err)
	}
	if _, err = Evaluate("%%LVF_a%%", Vars{"LVF_a": []int{1}}); err == nil || errors.As(err, &f) {
		t.Fatalf("a slice is not a value: %v", err)
	}
}

func TestResolver(t *testing.T) {
	p, err := Compile("%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%")
	if err != nil {
		t.Fatal(err)
	}
	defer p.Close()
	var asked []string
	v, err := p.EvaluateWith(func(name string) (any, bool) {
		asked = append(asked, name)
		switch name {
		case "LVF_speed":
			return 3.5, true
		case "LBT_mode":
			return "auto", true
		}
		return nil, false
	})
	if err != nil || !v.Truth() || !reflect.DeepEqual(asked, []string{"LVF_speed", "LBT_mode"}) {
		t.Fatalf("%v %v %v", v, err, asked)
	}
	var f *Failure
	if _, err := p.EvaluateWith(func(string) (any, bool) { return nil, false }); !errors.As(err, &f) ||
		f.Kind != UnknownVariable {
		t.Fatalf("%v", err)
	}
	// A panic in the resolver stops the evaluation and is raised again by EvaluateWith.
	func() {
		defer func() {
			if p := recover(); p != "resolver failed" {
				t.Fatalf("recovered %v", p)
			}
		}()
		p.EvaluateWith(func(string) (any, bool) { panic("resolver failed") })
	}()
	// An answer that is no value stops the evaluation with an error of its own.
	if _, err := p.EvaluateWith(func(string) (any, bool) { return struct{}{}, true }); err == nil ||
		errors.As(err, &f) {
		t.Fatalf("%v", err)
	}
}

func TestGoroutinesShareAProgram(t *testing.T) {
	q, err := Compile("%%LVF_x%% %%MULT%% 2")
	if err != nil {
		t.Fatal(err)
	}
	defer q.Close()
	var wg sync.WaitGroup
	errs := make(chan error, 8)
	for g := 0; g < 8; g++ {
		wg.Add(1)
		go func(g int) {
			defer wg.Done()
			for i := 0; i < 200; i++ {
				x := float64(g*1000 + i)
				v, err := q.Evaluate(Vars{"LVF_x": x})
				if err != nil || v.Number() != 2*x {
					errs <- err
					return
				}
			}
		}(g)
	}
	wg.Wait()
	close(errs)
	for err := range errs {
		t.Fatal("wrong value from a goroutine: ", err)
	}
}
