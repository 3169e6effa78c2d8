// The README's examples from Rust: two texts checked, the tour's conditions, declared variables.
//
// SPDX-License-Identifier: MIT
use cexpr::{Declarations, Program};

fn main() -> Result<(), Box<dyn std::error::Error>> {
    for text in ["%%LVF_speed%% %%GT%% 3", "%%OBRA%% %%LVF_speed%% %%ADD%% 2"] {
        let c = cexpr::check(text)?;
        println!("{}: {} {:?}: {}", text, c.name(), c.position, c.message);
    }
    let condition = Program::compile(
        "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%",
    )?;
    println!(
        "{}",
        condition.evaluate(&[("LVF_speed", 3.5.into()), ("LBT_mode", "auto".into())])?
    );
    println!("{}", cexpr::evaluate("10 %%SUB%% 2 %%SUB%% 3", &[])?);
    match cexpr::evaluate("1 %%DIV%% 0", &[]) {
        Ok(v) => println!("{}", v),
        Err(e) => println!("error: {} at bytes {:?}", e, e.span),
    }
    let declared = Declarations::from_json(r#"{"variables": {"LVF_speed": {}}}"#, "cexpr.json")?;
    for f in declared.check("%%LVF_sped%% %%GT%% 3", false)? {
        println!("{:?} {:?} {:?}: {}", f.severity, f.kind, f.span, f.message);
    }
    Ok(())
}
