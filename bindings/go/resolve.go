// The resolver's way back from C into Go: an exported function that finds the Go resolver through
// its handle and hands its answer to the library. In a file of its own, since a file that
// exports to C may only declare in its preamble.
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
	"runtime/cgo"
	"unsafe"
)

//export cexprGoResolve
func cexprGoResolve(user unsafe.Pointer, name *C.char, length C.size_t, value *C.cexpr_value) (result C.int) {
	state := cgo.Handle(uintptr(user)).Value().(*resolving)
	// A panic may not unwind through the library's C frames: it stops the evaluation and is
	// raised again once EvaluateWith is back in Go.
	defer func() {
		if p := recover(); p != nil {
			state.panicked = &p
			result = -1
		}
	}()
	answer, found := state.resolve(C.GoStringN(name, C.int(length)))
	if !found {
		return 0
	}
	v, ok := valueOf(answer)
	if !ok {
		state.failed = fmt.Errorf("cexpr: the resolver gave a %T, which is not a value", answer)
		return -1
	}
	value.kind = C.int32_t(v.kind)
	value.number = C.double(v.number)
	if v.kind == Truth && v.truth {
		value.number = 1
	}
	if v.kind == Text {
		// The library copies the bytes when this returns; until then they live in C memory,
		// freed at the next answer or after the evaluation.
		if state.text != nil {
			C.free(state.text)
		}
		state.text = C.CBytes([]byte(v.text))
		value.text = (*C.char)(state.text)
		value.text_length = C.size_t(len(v.text))
	}
	return 1
}
