// Finds libcexpr_c for linking: in the folder CEXPR_LIB_DIR names (a build tree or an installed
// lib/), otherwise through `pkg-config cexpr-c` (PKG_CONFIG_PATH for an installed copy elsewhere).
// The folder found is also written as the run path of the crate's tests and examples, so they run
// without LD_LIBRARY_PATH.
//
// SPDX-License-Identifier: MIT
use std::env;
use std::process::Command;

fn main() {
    println!("cargo:rerun-if-env-changed=CEXPR_LIB_DIR");
    println!("cargo:rerun-if-env-changed=PKG_CONFIG_PATH");
    let mut dirs: Vec<String> = Vec::new();
    if let Ok(dir) = env::var("CEXPR_LIB_DIR") {
        dirs.push(dir);
    } else {
        let output = Command::new("pkg-config")
            .args(["--libs-only-L", "cexpr-c"])
            .output()
            .unwrap_or_else(|e| panic!("cannot run pkg-config ({}); set CEXPR_LIB_DIR", e));
        if !output.status.success() {
            panic!(
                "pkg-config does not find cexpr-c: {}set PKG_CONFIG_PATH or CEXPR_LIB_DIR",
                String::from_utf8_lossy(&output.stderr)
            );
        }
        for flag in String::from_utf8_lossy(&output.stdout).split_whitespace() {
            if let Some(dir) = flag.strip_prefix("-L") {
                dirs.push(dir.to_string());
            }
        }
    }
    for dir in &dirs {
        println!("cargo:rustc-link-search=native={}", dir);
        if env::var("CARGO_CFG_TARGET_OS").map_or(false, |os| os != "windows" && os != "macos") {
            println!("cargo:rustc-link-arg=-Wl,-rpath,{}", dir);
        }
    }
    println!("cargo:rustc-link-lib=dylib=cexpr_c");
}
