// Generated texts through the binding and through the native tool's --json output (`cexpr check`
// and `cexpr tokens`, each reading all the texts as lines of one file), compared field by field:
// the record, its name and message, the offending span and the early end for every text, and
// every token with its kinds, names and span.
//
// SPDX-License-Identifier: MIT
mod support;

use std::process::Command;

use support::{generate, parse_json, tool, Json};

const COUNT: usize = 2500;

// Runs `cexpr SUBCOMMAND --json -f FILE` on the texts, one a line, and reads its objects.
fn tool_json(subcommand: &str, texts: &[Vec<u8>], name: &str) -> Vec<Json> {
    let dir = std::env::temp_dir().join(format!("cexpr-rust-{}-{}", std::process::id(), name));
    std::fs::create_dir_all(&dir).unwrap();
    let file = dir.join("texts.txt");
    let mut content = Vec::new();
    for t in texts {
        content.extend_from_slice(t);
        content.push(b'\n');
    }
    std::fs::write(&file, content).unwrap();
    let output = Command::new(tool())
        .args([subcommand, "--json", "-f"])
        .arg(&file)
        .output()
        .unwrap();
    std::fs::remove_dir_all(&dir).unwrap();
    let out = String::from_utf8(output.stdout).unwrap();
    out.lines().map(parse_json).collect()
}

#[test]
fn check_agrees_with_the_tool() {
    let texts = generate(COUNT, 20261223);
    let objects = tool_json("check", &texts, "check");
    assert_eq!(objects.len(), texts.len());
    let mut codes = std::collections::BTreeSet::new();
    let mut ended = 0;
    let mut checker = cexpr::Checker::new().unwrap();
    for o in &objects {
        let text = &texts[o.int("line") as usize - 1];
        assert_eq!(&o.bytes("text"), text);
        let c = checker.check(text).unwrap();
        let shown = String::from_utf8_lossy(text);
        assert_eq!(i64::from(c.code.0), o.int("code"), "{}", shown);
        assert_eq!(c.name(), o.text("name"), "{}", shown);
        assert_eq!(c.message, o.text("message"), "{}", shown);
        assert_eq!(
            c.position.map_or(-1, |p| p as i64),
            o.int("position"),
            "{}",
            shown
        );
        assert_eq!(c.offending, o.span("span"), "{}", shown);
        assert_eq!(
            c.ended_at.as_ref().map(|e| e.span.start as i64),
            o.get("ended_at").map(|_| o.int("ended_at")),
            "{}",
            shown
        );
        // The record-only check agrees with the full one.
        assert_eq!(
            cexpr::check_record(text).unwrap(),
            (c.code, c.position),
            "{}",
            shown
        );
        codes.insert(c.code.0);
        ended += usize::from(c.ended_at.is_some());
    }
    // The texts reach every reported code, and expressions that end early.
    assert_eq!(
        codes.into_iter().collect::<Vec<_>>(),
        vec![0, 2, 4, 5, 6, 7]
    );
    assert!(ended > 0);
}

#[test]
fn tokens_agree_with_the_tool() {
    let texts = generate(COUNT, 7);
    let objects = tool_json("tokens", &texts, "tokens");
    let mut checker = cexpr::Checker::new().unwrap();
    let mut at = 0;
    let mut compared = 0;
    for (line, text) in texts.iter().enumerate() {
        let shown = String::from_utf8_lossy(text);
        let (tokens, check) = checker.tokens(text).unwrap();
        for t in &tokens {
            let o = &objects[at];
            at += 1;
            assert_eq!(o.text("type"), "token", "{}", shown);
            assert_eq!(o.int("line") as usize, line + 1);
            assert_eq!(o.int("index") as usize, t.index);
            assert_eq!(o.bytes("text"), t.text, "{}", shown);
            assert_eq!(o.text("token"), t.kind.name(), "{}", shown);
            assert_eq!(o.int("token_value"), i64::from(t.kind.0));
            assert_eq!(o.text("var_type"), t.var_type.name(), "{}", shown);
            assert_eq!(
                o.int("var_type_value"),
                i64::from(t.var_type.0),
                "{}",
                shown
            );
            assert_eq!(o.span("span"), Some(t.span.clone()), "{}", shown);
            assert_eq!(o.boolean("ends_expression"), t.ends_expression, "{}", shown);
            compared += 1;
        }
        let record = &objects[at];
        at += 1;
        assert_eq!(record.text("type"), "record", "{}", shown);
        assert_eq!(record.int("line") as usize, line + 1);
        assert_eq!(record.int("code"), i64::from(check.code.0), "{}", shown);
        assert_eq!(record.text("name"), check.name());
        assert_eq!(record.text("message"), check.message, "{}", shown);
        assert_eq!(
            record.int("position"),
            check.position.map_or(-1, |p| p as i64)
        );
        assert_eq!(record.span("span"), check.offending, "{}", shown);
        assert_eq!(check.token_count, tokens.len());
    }
    assert_eq!(at, objects.len());
    assert!(compared >= COUNT, "only {} tokens compared", compared);
}
