// The binding's own behaviour: the grammar table shared with the C++ and Python suites (code,
// position, every token with its kinds and delivered text), checks, tokens and variables of
// texts with NUL and bytes that are not UTF-8, the README's evaluations, failures, the resolver,
// and programs shared between threads.
//
// SPDX-License-Identifier: MIT
mod support;

use cexpr::{ErrorCode, ErrorKind, Kind, Program, TokenKind, Value, VarType};

// The written token column as (text, kind name, var type), var types carried over as the
// library does: variables their prefix's kind, text literals VARTYPE_LBB, the others the kind of
// the last of those before them.
fn expected_tokens(written: &[u8]) -> Vec<(Vec<u8>, String, VarType)> {
    const PREFIXES: [&str; 6] = ["LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"];
    let mut out = Vec::new();
    let mut carried = VarType::NONE;
    let mut i = 0;
    while i < written.len() {
        if written[i] == b' ' {
            i += 1;
            continue;
        }
        let start = i;
        while i < written.len() && written[i].is_ascii_uppercase() {
            i += 1;
        }
        let name = String::from_utf8(written[start..i].to_vec()).unwrap();
        let mut argument = None;
        if i < written.len() && written[i] == b'(' {
            let close = written[i..].iter().position(|&b| b == b')').unwrap() + i;
            argument = Some(written[i + 1..close].to_vec());
            i = close + 1;
        }
        let kind = format!("TOKEN_{}", name);
        match (name.as_str(), argument) {
            ("NUMBER", Some(a)) => out.push((a, kind, carried)),
            ("TEXT", Some(a)) => {
                carried = VarType(2);
                out.push((a, kind, carried));
            }
            ("NUMVAR", Some(a)) | ("TEXTVAR", Some(a)) => {
                let prefix = PREFIXES
                    .iter()
                    .position(|p| a.starts_with(p.as_bytes()))
                    .unwrap();
                carried = VarType(prefix as i32);
                out.push((a[4..].to_vec(), kind, carried));
            }
            _ => out.push((name.into_bytes(), kind, carried)),
        }
    }
    out
}

#[test]
fn grammar_table_rows() {
    let rows = support::grammar_table();
    assert!(rows.len() > 50);
    for row in &rows {
        let context = format!("{}: {}", row.group, String::from_utf8_lossy(&row.text));
        let check = cexpr::check(&row.text).unwrap();
        assert_eq!(check.name(), row.code, "{}", context);
        assert_eq!(
            check.position.map_or(-1, |p| p as i32),
            row.position,
            "{}",
            context
        );
        let tokens: Vec<(Vec<u8>, String, VarType)> = cexpr::tokens(&row.text)
            .unwrap()
            .iter()
            .map(|t| (t.text.to_vec(), t.kind.name().to_string(), t.var_type))
            .collect();
        assert_eq!(tokens, expected_tokens(&row.tokens), "{}", context);
    }
}

#[test]
fn check_reports_the_error_and_the_early_end() {
    let c = cexpr::check("%%OBRA%% 1").unwrap();
    assert!(!c.is_ok());
    assert_eq!(
        (c.code, c.position, c.offending.clone()),
        (ErrorCode::CBRA_EXPECTED, Some(10), Some(10..10))
    );
    assert_eq!(
        c.message,
        "a closing bracket %%CBRA%% was expected before the end of the text"
    );
    let c = cexpr::check("1 2 %%bad").unwrap();
    assert!(c.is_ok() && c.position.is_none() && c.offending.is_none());
    let ended = c.ended_at.unwrap();
    assert_eq!((ended.token, ended.span), (1, 2..3));
    assert_eq!(cexpr::check("").unwrap().code, ErrorCode::UNEXPECTED_TOKEN);
}

#[test]
fn bytes_pass_through() {
    let text: &[u8] = b"%%LBT_a\0%% %%EQU%% %%\xff%%";
    let tokens = cexpr::tokens(text).unwrap();
    assert_eq!(tokens.len(), 3);
    assert_eq!(
        (tokens[0].kind, tokens[0].text, tokens[0].span.clone()),
        (TokenKind::TEXTVAR, &b"a\0"[..], 0..10)
    );
    assert_eq!(tokens[0].var_type.prefix(), "LBT_");
    assert_eq!(
        (tokens[2].kind, tokens[2].text),
        (TokenKind::TEXT, &b"\xff"[..])
    );
    let variables = cexpr::variables(text).unwrap();
    assert_eq!(variables.len(), 1);
    assert_eq!(variables[0].name, b"LBT_a\0");
    assert_eq!(
        cexpr::check(b"1 \0").unwrap().code,
        ErrorCode::WORD_DELIMITER
    );
}

#[test]
fn variables_once_each_without_the_token_past_the_end() {
    let v = cexpr::variables(
        "%%LVF_speed%% %%GT%% %%GVF_limit%% %%AND%% %%LVF_speed%% %%LT%% 3 %%LBT_x%%",
    )
    .unwrap();
    let names: Vec<&[u8]> = v.iter().map(|v| v.name).collect();
    assert_eq!(names, vec![&b"LVF_speed"[..], b"GVF_limit"]);
    assert_eq!(v[1].kind, TokenKind::NUMVAR);
}

#[test]
fn readme_evaluations() {
    let condition = "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%";
    let program = Program::compile(condition).unwrap();
    let kinds: Vec<(Vec<u8>, Kind)> = program
        .variables()
        .into_iter()
        .map(|v| (v.name, v.kind))
        .collect();
    assert_eq!(
        kinds,
        vec![
            (b"LVF_speed".to_vec(), Kind::Number),
            (b"LBT_mode".to_vec(), Kind::Text)
        ]
    );
    let row = |speed: f64, mode: &str| {
        program.evaluate(&[("LVF_speed", speed.into()), ("LBT_mode", mode.into())])
    };
    assert_eq!(row(3.5, "auto").unwrap(), Value::Truth(true));
    assert_eq!(row(3.5, "manual").unwrap(), Value::Truth(false));
    assert_eq!(
        cexpr::evaluate("10 %%SUB%% 2 %%SUB%% 3", &[]).unwrap(),
        Value::Number(5.0)
    );
    let joined = cexpr::evaluate("%%LBT_a%% %%ADD%% 100000", &[("LBT_a", "a".into())]).unwrap();
    assert_eq!(joined.to_string(), "a100000");
    assert_eq!(Value::Number(1e21).to_string(), "1e+21");
    assert_eq!(Value::Number(0.1).to_string(), "0.1");
}

#[test]
fn failures_are_errors_with_their_place() {
    let e = cexpr::evaluate("1 %%DIV%% 0", &[]).unwrap_err();
    assert_eq!(
        (e.kind, e.token, e.span.clone()),
        (ErrorKind::DivisionByZero, Some(1), Some(2..9))
    );
    assert_eq!(e.to_string(), "division by zero in %%DIV%%");
    assert_eq!((e.code, e.position), (ErrorCode::TYPE_MISMATCH, None));
    let e = Program::compile("%%OBRA%% 1").err().unwrap();
    assert_eq!(
        (e.kind, e.code, e.position, e.token),
        (ErrorKind::Syntax, ErrorCode::CBRA_EXPECTED, Some(10), None)
    );
    let p = Program::compile("%%LVF_a%% %%ADD%% %%LVF_b%%").unwrap();
    let e = p.evaluate(&[("LVF_a", Value::from(1))]).unwrap_err();
    assert_eq!(
        (e.kind, e.message.as_str(), e.token),
        (
            ErrorKind::UnknownVariable,
            "unknown variable LVF_b",
            Some(2)
        )
    );
    let e = p
        .evaluate(&[("LVF_a", Value::from(1)), ("LVF_b", "x".into())])
        .unwrap_err();
    assert_eq!(e.kind, ErrorKind::WrongKind);
    let e = cexpr::evaluate("1 2", &[]).unwrap_err();
    assert_eq!(
        (e.kind, e.code),
        (ErrorKind::LeftoverTokens, ErrorCode::UNEXPECTED_TOKEN)
    );
    // A name given twice takes its first value.
    let v = cexpr::evaluate(
        "%%LVF_d%%",
        &[("LVF_d", Value::from(7)), ("LVF_d", Value::from(8))],
    )
    .unwrap();
    assert_eq!(v, Value::Number(7.0));
}

#[test]
fn resolver_supplies_values_and_may_panic() {
    let program =
        Program::compile("%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%").unwrap();
    let mut asked = Vec::new();
    let v = program
        .evaluate_with(|name| {
            asked.push(name.to_vec());
            match name {
                b"LVF_speed" => Some(3.5.into()),
                b"LBT_mode" => Some("auto".into()),
                _ => None,
            }
        })
        .unwrap();
    assert_eq!(v, Value::Truth(true));
    assert_eq!(asked, vec![b"LVF_speed".to_vec(), b"LBT_mode".to_vec()]);
    let e = program.evaluate_with(|_| None).unwrap_err();
    assert_eq!(e.kind, ErrorKind::UnknownVariable);
    // A panic stops the evaluation, leaves through evaluate_with, and the program stays usable.
    let caught = std::panic::catch_unwind(|| program.evaluate_with(|_| panic!("resolver failed")));
    assert!(caught.is_err());
    assert!(program.evaluate_with(|_| Some(Value::from(9))).is_err()); // LBT_mode is not a number
}

#[test]
fn programs_are_shared_between_threads() {
    fn shared<T: Send + Sync>() {}
    fn sent<T: Send>() {}
    shared::<Program>();
    sent::<cexpr::Checker>();
    let program = std::sync::Arc::new(Program::compile("%%LVF_x%% %%MULT%% 2").unwrap());
    let threads: Vec<_> = (0..4)
        .map(|t| {
            let program = program.clone();
            std::thread::spawn(move || {
                (0..200).all(|i| {
                    let x = f64::from(t * 1000 + i);
                    program.evaluate(&[("LVF_x", x.into())]).unwrap() == Value::Number(2.0 * x)
                })
            })
        })
        .collect();
    for t in threads {
        assert!(t.join().unwrap());
    }
}
