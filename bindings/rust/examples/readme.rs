// The README's examples from Rust: two texts checked, then the tour's conditions evaluated.
//
// SPDX-License-Identifier: MIT
use cexpr::Program;

fn main() -> Result<(), cexpr::Error> {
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
    Ok(())
}
