#!/usr/bin/python3
# The largest functions of a WebAssembly module: for each body of its code section, its size in
# bytes and the size of that body alone under gzip -9, named from the module's name section (link
# it with --profiling-funcs to have one), largest first. The names are mangled: pipe the output
# through c++filt. Usage: function-sizes.py MODULE.wasm [HOW_MANY]
#
# SPDX-License-Identifier: MIT
import gzip
import sys


def leb(data, at):
    """An unsigned LEB128 number at `at`: its value and the offset past it."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def skip_name(data, at):
    length, at = leb(data, at)
    return at + length


def skip_limits(data, at):
    flags, at = leb(data, at)
    _, at = leb(data, at)
    if flags & 1:
        _, at = leb(data, at)
    return at


def imported_functions(data, at):
    """How many of the import section's entries are functions: they come first in the index space."""
    count, at = leb(data, at)
    functions = 0
    for _ in range(count):
        at = skip_name(data, skip_name(data, at))
        kind = data[at]
        at += 1
        if kind == 0:
            functions += 1
            _, at = leb(data, at)
        elif kind == 1:
            at = skip_limits(data, at + 1)
        elif kind == 2:
            at = skip_limits(data, at)
        elif kind == 3:
            at += 2
        else:
            raise ValueError(f"unknown import kind {kind}")
    return functions


def function_names(data, at, end):
    """The function names subsection of a "name" custom section's payload."""
    names = {}
    while at < end:
        kind = data[at]
        size, at = leb(data, at + 1)
        if kind == 1:
            count, cursor = leb(data, at)
            for _ in range(count):
                index, cursor = leb(data, cursor)
                length, cursor = leb(data, cursor)
                names[index] = data[cursor:cursor + length].decode("utf-8", "replace")
                cursor += length
        at += size
    return names


def main():
    data = open(sys.argv[1], "rb").read()
    how_many = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    if data[:4] != b"\0asm":
        sys.exit(f"{sys.argv[1]}: not a WebAssembly module")
    at, imports, bodies, names = 8, 0, [], {}
    while at < len(data):
        section = data[at]
        size, at = leb(data, at + 1)
        end = at + size
        if section == 2:
            imports = imported_functions(data, at)
        elif section == 10:
            count, cursor = leb(data, at)
            for _ in range(count):
                length, cursor = leb(data, cursor)
                bodies.append(data[cursor:cursor + length])
                cursor += length
        elif section == 0:
            length, name_at = leb(data, at)
            if data[name_at:name_at + length] == b"name":
                names = function_names(data, name_at + length, end)
        at = end
    rows = sorted(((len(body), len(gzip.compress(body, 9)), names.get(imports + i, f"function {imports + i}"))
                   for i, body in enumerate(bodies)), reverse=True)
    print(f"{len(rows)} functions, {sum(r[0] for r in rows)} bytes of code")
    for size, compressed, name in rows[:how_many]:
        print(f"{size:8} {compressed:7}  {name}")


main()
