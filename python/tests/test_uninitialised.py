"""Objects of the extension's classes made without __init__ (cls.__new__(cls), as copy and pickle
helpers do): every method and property refuses them with TypeError, for every class the
extension defines, so a class added later is covered too.

SPDX-License-Identifier: MIT
"""
import gc
import inspect

import pytest

import cexpr
from cexpr import _cexpr

CLASSES = sorted((value for value in vars(_cexpr).values() if isinstance(value, type)),
                 key=lambda cls: cls.__name__)
# Arguments to try each method with: one of them matches its signature.
ARGUMENTS = [(), ("1",), ({},)]


def public_attributes(cls):
    """The methods and properties that use an object: a static method has none to use."""
    return [name for name in dir(cls) if not name.startswith("_") and
            not isinstance(inspect.getattr_static(cls, name), staticmethod)]


def test_the_classes_are_found():
    names = {cls.__name__ for cls in CLASSES}
    assert {"CheckResult", "Token", "Variable", "Interpreter"} <= names
    if cexpr.HAS_EVALUATOR:
        assert "Program" in names
    if cexpr.HAS_DECLARATIONS:
        assert "Declarations" in names


@pytest.mark.parametrize("cls", CLASSES, ids=lambda cls: cls.__name__)
def test_an_uninitialised_object_is_refused(cls):
    try:
        blank = cls.__new__(cls)
    except TypeError:
        # The records cannot be made without their fields at all.
        return
    for name in public_attributes(cls):
        descriptor = getattr(cls, name)
        if isinstance(descriptor, property):
            with pytest.raises(TypeError, match="without __init__"):
                getattr(blank, name)
            continue
        refused = 0
        for arguments in ARGUMENTS:
            try:
                getattr(blank, name)(*arguments)
            except TypeError as e:
                refused += "without __init__" in str(e)
            else:
                pytest.fail("%s.%s%r ran on an uninitialised object" % (cls.__name__, name,
                                                                         arguments))
        assert refused, "%s.%s never said why it refused" % (cls.__name__, name)
    del blank
    gc.collect()


def test_a_method_taken_from_the_class_checks_its_object():
    with pytest.raises(TypeError, match="not a cexpr.Interpreter"):
        cexpr.Interpreter.evaluate(cexpr.Semanter(), "1")
    assert cexpr.Interpreter.evaluate(cexpr.Interpreter(), "1").ok


@pytest.mark.skipif(not cexpr.HAS_DECLARATIONS, reason="this build has no declarations loader")
def test_uninitialised_declarations_are_refused_by_their_protocols_and_by_check():
    blank = cexpr.Declarations.__new__(cexpr.Declarations)
    for use in (len, iter, lambda d: "LVF_a" in d, lambda d: d["LVF_a"],
                lambda d: cexpr.check("%%LVF_a%%", declarations=d)):
        with pytest.raises(TypeError, match="without __init__"):
            use(blank)
    assert repr(blank) == "<cexpr.Declarations made without __init__>"
    # The factories make objects that work.
    assert len(cexpr.Declarations.from_dict({"variables": {"LVF_a": {}}})) == 1
