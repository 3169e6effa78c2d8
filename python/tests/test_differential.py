"""Generated texts checked by the module and by the native tool's --json output: the same code,
name, message, position, span and early end for every text, the same tokens for a sample.

SPDX-License-Identifier: MIT
"""
import json
import random
import subprocess
from concurrent.futures import ThreadPoolExecutor

import cexpr

KEYWORDS = ["MULT", "DIV", "IMULT", "IDIV", "MOD", "ADD", "SUB", "EQU", "DIFF", "GT", "LT", "LE",
            "GE", "AND", "OR", "XOR", "NOT", "OBRA", "CBRA"]
PIECES = ([b"%%" + k.encode() + b"%%" for k in KEYWORDS] * 3 +
          [b"1", b"007", b"2.5", b"1.", b"3", b"1.2.3", b"42"] * 3 +
          [b"%%LVF_a%%", b"%%GVF_speed%%", b"%%LBB_n%%", b"%%GBB_m%%", b"%%LBT_s%%",
           b"%%GBT_t%%", b"%%abc%%", b"%%hello world%%", b"%%%%", b"%%add%%"] * 2 +
          [b"abc", b"%%open", b"%%", b"%", b"\x00", b"\xff", b"%%\xe9\xff%%", b"\t", b"#"])


def generate(count, seed=20261223):
    rng = random.Random(seed)
    texts = []
    for _ in range(count):
        parts = [rng.choice(PIECES) for _ in range(rng.randint(1, 12))]
        text = b"".join(p + b" " * rng.choice((0, 1, 1, 1, 2)) for p in parts)
        # In files the tool skips blank lines and comments: a line of blanks and tabs only, or
        # whose first byte past them is #.
        rest = text.lstrip(b" \t")
        if rest == b"" or rest.startswith(b"#"):
            text = b"1 " + text
        texts.append(text)
    return texts


def field_bytes(obj, key):
    return bytes.fromhex(obj[key + "_hex"]) if key + "_hex" in obj else obj[key].encode()


def test_check_agrees_with_the_tool(tool, tmp_path):
    texts = generate(3000)
    path = tmp_path / "texts.txt"
    path.write_bytes(b"\n".join(texts) + b"\n")
    out = subprocess.run([tool, "check", "--json", "-f", str(path)], stdout=subprocess.PIPE,
                         check=False, timeout=120).stdout
    lines = [json.loads(line) for line in out.decode("utf-8").splitlines()]
    assert len(lines) == len(texts)
    # The texts reach every reported code, and expressions that end early.
    assert {o["code"] for o in lines} == {0, 2, 4, 5, 6, 7}
    assert any("ended_at" in o for o in lines)
    for obj in lines:
        text = texts[obj["line"] - 1]
        assert field_bytes(obj, "text") == text
        r = cexpr.check(text)
        mine = {"code": int(r.code), "name": r.name, "message": r.message,
                "position": r.position, "span": list(r.offending) if r.offending else None,
                "ended_at": r.ended_at}
        theirs = {"code": obj["code"], "name": obj["name"], "message": obj["message"],
                  "position": obj["position"], "span": obj.get("span"),
                  "ended_at": obj.get("ended_at")}
        assert mine == theirs, text


def test_tokens_agree_with_the_tool(tool):
    # Arguments cannot hold NUL; every text keeps its own run of the tool.
    texts = [t for t in generate(3000, seed=7) if b"\x00" not in t][:300]

    def tool_tokens(text):
        out = subprocess.run([tool, "tokens", "--json", text], stdout=subprocess.PIPE,
                             check=False, timeout=60).stdout
        return [json.loads(line) for line in out.decode("utf-8").splitlines()]

    with ThreadPoolExecutor(max_workers=4) as pool:
        answers = list(pool.map(tool_tokens, texts))
    for text, objects in zip(texts, answers):
        *token_objects, record = objects
        mine = [(t.text, int(t.kind), int(t.var_type), [t.start, t.end])
                for t in cexpr.tokens(text)]
        theirs = [(field_bytes(o, "text"), o["token_value"], o["var_type_value"], o["span"])
                  for o in token_objects]
        assert mine == theirs, text
        r = cexpr.check(text)
        assert (int(r.code), r.position) == (record["code"], record["position"]), text
