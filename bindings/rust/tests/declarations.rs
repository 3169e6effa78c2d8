// Declared variables through the binding: the declarations table shared with the C++, C and
// Python suites (every finding's severity, code, span and suggestion, in order, and the compile
// against the same set), files that cannot be used (each one clear error with its place), partial
// loads, checkers that outlive their declarations, and declarations shared between threads.
//
// SPDX-License-Identifier: MIT
mod support;

use std::collections::HashMap;

use cexpr::{Checker, Declarations, ErrorKind, FindingKind, LoadError, Program, Severity};

fn table_sets() -> (HashMap<String, Declarations>, Vec<support::DeclaredCase>) {
    let (sets, cases) = support::declarations_table();
    let loaded = sets
        .into_iter()
        .map(|(name, json)| {
            let d = Declarations::from_json(&json, &name).unwrap();
            assert_eq!(d.diagnostics(), vec![], "{}", name);
            (name, d)
        })
        .collect();
    (loaded, cases)
}

#[test]
fn the_table_gives_the_findings_of_every_case() {
    let (sets, cases) = table_sets();
    assert!(sets.len() >= 3 && cases.len() > 50);
    let mut checker = Checker::new().unwrap();
    for case in &cases {
        let shown = format!(
            "line {}: {}",
            case.line,
            String::from_utf8_lossy(&case.text)
        );
        checker.set_declarations(Some(&sets[&case.set])).unwrap();
        let (found, _) = checker.check_declared(&case.text, case.strict).unwrap();
        let got: Vec<support::ExpectedFinding> = found
            .iter()
            .map(|f| support::ExpectedFinding {
                severity: f.severity.name().to_string(),
                code: f.kind.name().to_string(),
                span: f.span.clone(),
                suggestion: f.suggestion.as_ref().map(|s| s.as_bytes().to_vec()),
            })
            .collect();
        assert_eq!(got, case.findings, "{}", shown);
        for f in &found {
            // The message names what is wrong as written, and the suggestion, if any.
            let written = &case.text[f.span.clone()];
            let named = if f.kind == FindingKind::UnknownVariable {
                &written[2..written.len() - 2]
            } else {
                written
            };
            assert!(
                f.message.contains(&*String::from_utf8_lossy(named)),
                "{}: {}",
                shown,
                f.message
            );
        }
    }
    let groups: std::collections::BTreeSet<&str> = cases.iter().map(|c| c.group.as_str()).collect();
    assert_eq!(
        groups.into_iter().collect::<Vec<_>>(),
        ["Declared", "UnknownValue", "UnknownVariable"]
    );
}

// Compiling against the set fails where the check finds an unknown variable, at the first one,
// and compiles as without declarations otherwise; a syntax error stays the core's.
#[test]
fn the_table_compiles_as_its_findings_say() {
    let (sets, cases) = table_sets();
    let mut refused = 0;
    for case in &cases {
        let shown = format!(
            "line {}: {}",
            case.line,
            String::from_utf8_lossy(&case.text)
        );
        let declared = Program::compile_declared(&case.text, &sets[&case.set]);
        let first_unknown = case
            .findings
            .iter()
            .find(|f| f.code == "unknown_variable")
            .map(|f| f.span.clone());
        match (Program::compile(&case.text), first_unknown) {
            (Err(plain), _) => assert_eq!(declared.err(), Some(plain), "{}", shown),
            (Ok(_), None) => assert!(declared.is_ok(), "{}", shown),
            (Ok(_), Some(span)) => {
                let e = declared.err().unwrap();
                assert_eq!(e.kind, ErrorKind::UnknownVariable, "{}", shown);
                assert_eq!(e.span, Some(span), "{}", shown);
                refused += 1;
            }
        }
    }
    assert!(refused > 10);
}

#[test]
fn compile_declared_names_the_closest_declared_variable() {
    let d = Declarations::from_json(
        r#"{"variables": {"LVF_speed": {}, "GVF_limit": {}}}"#,
        "cexpr.json",
    )
    .unwrap();
    let e = Program::compile_declared("%%LVF_speed%% %%ADD%% %%GVF_limt%%", &d)
        .err()
        .unwrap();
    assert_eq!(
        (e.kind, e.token, e.span.clone()),
        (ErrorKind::UnknownVariable, Some(2), Some(22..34))
    );
    assert!(
        e.message.contains("did you mean GVF_limit?"),
        "{}",
        e.message
    );
    let p = Program::compile_declared("%%LVF_speed%% %%ADD%% %%GVF_limit%%", &d).unwrap();
    let value = p
        .evaluate(&[("LVF_speed", 1.into()), ("GVF_limit", 2.into())])
        .unwrap();
    assert_eq!(value, cexpr::Value::Number(3.0));
}

// A source that cannot be used is one error, with the file named and the place of the fault.
#[test]
fn a_bad_file_is_one_clear_error() {
    let dir = std::env::temp_dir().join(format!("cexpr-rust-decls-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let cases: [(&[u8], &str, u32, u32); 4] = [
        (b"not json", "not_json", 1, 2),
        // The byte that is not UTF-8.
        (b"{\"variables\": {\"LVF_\xff\": {}}}", "not_json", 1, 21),
        (b"[1]", "not_an_object", 1, 1),
        (b"{\n  \"strict\": true}", "no_variables", 1, 1),
    ];
    for (content, code, line, column) in cases {
        let path = dir.join("cexpr.json");
        std::fs::write(&path, content).unwrap();
        let from_file = Declarations::load(&path).unwrap_err();
        let from_text = Declarations::from_json(content, "inline.json").unwrap_err();
        for (error, name) in [
            (from_file, path.to_string_lossy().into_owned()),
            (from_text, "inline.json".to_string()),
        ] {
            let d = match &error {
                LoadError::Unusable(d) => (**d).clone(),
                other => panic!("{:?}", other),
            };
            let shown = String::from_utf8_lossy(content);
            assert_eq!(
                (d.severity, d.code, d.file.as_str()),
                (Severity::Error, code, name.as_str()),
                "{}",
                shown
            );
            assert_eq!((d.start.line, d.start.column), (line, column), "{}", shown);
            assert_eq!(
                error.to_string(),
                format!("{}:{}:{}: error: {}", name, line, column, d.message)
            );
        }
    }
    std::fs::remove_dir_all(&dir).unwrap();

    match Declarations::load("no/such/cexpr.json").unwrap_err() {
        LoadError::Unusable(d) => {
            assert_eq!((d.code, d.start.line), ("cannot_read", 0));
            assert!(d.to_string().starts_with("no/such/cexpr.json: error: "));
        }
        other => panic!("{:?}", other),
    }
    match Declarations::load("a\0b").unwrap_err() {
        LoadError::Library(e) => assert_eq!(e.kind, ErrorKind::InvalidArgument),
        other => panic!("{:?}", other),
    }
}

#[test]
fn a_file_loads_with_the_problems_of_its_members() {
    let file = support::root().join("examples/cexpr.json");
    let d = Declarations::load(&file).unwrap();
    assert_eq!((d.len(), d.diagnostics().len()), (2, 0));

    let d = Declarations::from_json(
        "{\"variables\": {\"speed\": {},\n  \"LVF_a\": {\"doc\": 3}}, \"strikt\": true}",
        "project.json",
    )
    .unwrap();
    assert_eq!(d.len(), 1);
    let problems: Vec<_> = d
        .diagnostics()
        .into_iter()
        .map(|p| (p.severity, p.code, p.key, p.start.line, p.start.column))
        .collect();
    assert_eq!(
        problems,
        [
            (
                Severity::Error,
                "bad_name",
                "/variables/speed".to_string(),
                1,
                16
            ),
            (
                Severity::Error,
                "bad_doc",
                "/variables/LVF_a/doc".to_string(),
                2,
                20
            ),
            (
                Severity::Warning,
                "unknown_key",
                "/strikt".to_string(),
                2,
                25
            ),
        ]
    );
}

#[test]
fn strict_findings_are_errors_and_a_checker_keeps_its_declarations() {
    let mut checker = Checker::new().unwrap();
    {
        let d = Declarations::from_json(r#"{"variables": {"LVF_speed": {}}}"#, "").unwrap();
        checker.set_declarations(Some(&d)).unwrap();
        assert_eq!(
            d.check("%%LVF_sped%%", true).unwrap()[0].severity,
            Severity::Error
        );
    }
    // The declarations are gone; the checker still holds them.
    let (found, check) = checker
        .check_declared("%%LVF_sped%% %%GT%% 1", false)
        .unwrap();
    assert!(check.is_ok());
    assert_eq!(
        (found[0].severity, found[0].suggestion.as_deref()),
        (Severity::Warning, Some("%%LVF_speed%%"))
    );
    let strict_file =
        Declarations::from_json(r#"{"variables": {"LVF_speed": {}}, "strict": true}"#, "").unwrap();
    assert_eq!(
        strict_file.check("%%LVF_sped%%", false).unwrap()[0].severity,
        Severity::Error
    );
    checker.set_declarations(None).unwrap();
    assert_eq!(
        checker.check_declared("%%LVF_sped%%", true).unwrap().0,
        vec![]
    );
}

#[test]
fn declarations_are_shared_between_threads() {
    fn shared<T: Send + Sync>() {}
    shared::<Declarations>();
    let d = Declarations::from_json(r#"{"variables": {"LVF_speed": {}}}"#, "").unwrap();
    std::thread::scope(|scope| {
        for i in 0..4 {
            let d = &d;
            scope.spawn(move || {
                let text = format!("%%LVF_sp{}d%% %%GT%% 1", "e".repeat(i));
                for _ in 0..200 {
                    let found = d.check(&text, false).unwrap();
                    assert_eq!(found.len(), usize::from(i != 2), "{}", text);
                    assert_eq!(
                        Program::compile_declared(&text, d).is_ok(),
                        i == 2,
                        "{}",
                        text
                    );
                }
            });
        }
    });
}
