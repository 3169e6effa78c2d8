// The README's examples from Go: two texts checked, the tour's conditions, declared variables.
//
// SPDX-License-Identifier: MIT
package main

import (
	"errors"
	"fmt"
	"log"

	"cexpr"
)

func main() {
	for _, text := range []string{"%%LVF_speed%% %%GT%% 3", "%%OBRA%% %%LVF_speed%% %%ADD%% 2"} {
		r, err := cexpr.Check(text)
		if err != nil {
			log.Fatal(err)
		}
		fmt.Printf("%s: %s %d: %s\n", text, r.Name, r.Position, r.Message)
	}
	v, err := cexpr.Evaluate("%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%",
		cexpr.Vars{"LVF_speed": 3.5, "LBT_mode": "auto"})
	fmt.Println(v, err)
	v, err = cexpr.Evaluate("10 %%SUB%% 2 %%SUB%% 3", nil)
	fmt.Println(v, err)
	if _, err = cexpr.Evaluate("1 %%DIV%% 0", nil); err != nil {
		var f *cexpr.Failure
		if errors.As(err, &f) {
			fmt.Printf("error: %s at bytes %d-%d\n", f.Message, f.Span.Start, f.Span.End)
		}
	}
	declared, err := cexpr.DeclarationsFromJSON(`{"variables": {"LVF_speed": {}}}`, "cexpr.json")
	if err != nil {
		log.Fatal(err)
	}
	defer declared.Close()
	findings, err := declared.Check("%%LVF_sped%% %%GT%% 3", false)
	for _, f := range findings {
		fmt.Printf("%s %s at %d-%d: %s\n", f.Severity, f.Code, f.Span.Start, f.Span.End, f.Message)
	}
	if err != nil {
		log.Fatal(err)
	}
}
