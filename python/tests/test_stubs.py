"""The type stubs (cexpr/__init__.pyi) against the module: the stubs must spell their enums out,
so every member they list must be the module's, every record must list its fields in order, and
every public name must have a stub.

SPDX-License-Identifier: MIT
"""
import ast
import sys
from pathlib import Path

import pytest

import cexpr

STUBS = ast.parse((Path(cexpr.__file__).parent / "__init__.pyi").read_text(encoding="utf-8"))


def stub_classes():
    return {node.name: node for node in STUBS.body if isinstance(node, ast.ClassDef)}


def test_the_enums_of_the_stubs_are_the_modules():
    enums = ["ErrorType", "TokenKind", "VarType"] + (
        ["Failure", "Role", "Outcome", "ValueKind"] if cexpr.HAS_EVALUATOR else [])
    classes = stub_classes()
    for name in enums:
        members = [(node.targets[0].id, node.value.value) for node in classes[name].body
                   if isinstance(node, ast.Assign)]
        assert members == [(m.name, int(m)) for m in getattr(cexpr, name)], name


def test_every_public_name_has_a_stub():
    stubbed = set(stub_classes())
    for node in STUBS.body:
        if isinstance(node, ast.FunctionDef):
            stubbed.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            stubbed.add(node.target.id)
    assert set(cexpr.__all__) - stubbed == set()



@pytest.mark.skipif(sys.version_info < (3, 10), reason="records name their fields from 3.10")
def test_the_records_of_the_stubs_list_their_fields_in_order():
    records = ["CheckResult", "Token", "Variable"] + (["Part"] if cexpr.HAS_EVALUATOR else [])
    classes = stub_classes()
    for name in records:
        fields = [n.target.id for n in classes[name].body if isinstance(n, ast.AnnAssign)]
        assert tuple(fields) == getattr(cexpr, name).__match_args__, name
