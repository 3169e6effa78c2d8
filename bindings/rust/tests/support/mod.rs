// What the binding's tests share: a small JSON reader for the tool's --json lines (the crate has
// no dependencies, so none is at hand), the generator of texts, the grammar table's reader, and
// the paths of the repository and the native tool.
//
// SPDX-License-Identifier: MIT
#![allow(dead_code)]

use std::path::PathBuf;

#[derive(Clone, Debug, PartialEq)]
pub enum Json {
    Null,
    Bool(bool),
    Number(f64),
    Text(String),
    Array(Vec<Json>),
    Object(Vec<(String, Json)>),
}

impl Json {
    pub fn get(&self, key: &str) -> Option<&Json> {
        match self {
            Json::Object(fields) => fields.iter().find(|(k, _)| k == key).map(|(_, v)| v),
            _ => None,
        }
    }
    pub fn int(&self, key: &str) -> i64 {
        match self.get(key) {
            Some(Json::Number(n)) => *n as i64,
            other => panic!("{}: not a number: {:?}", key, other),
        }
    }
    pub fn text(&self, key: &str) -> &str {
        match self.get(key) {
            Some(Json::Text(s)) => s,
            other => panic!("{}: not a string: {:?}", key, other),
        }
    }
    pub fn boolean(&self, key: &str) -> bool {
        match self.get(key) {
            Some(Json::Bool(b)) => *b,
            other => panic!("{}: not a bool: {:?}", key, other),
        }
    }
    /// A [start, end] pair, if the key is there.
    pub fn span(&self, key: &str) -> Option<std::ops::Range<usize>> {
        match self.get(key) {
            Some(Json::Array(items)) if items.len() == 2 => match (&items[0], &items[1]) {
                (Json::Number(a), Json::Number(b)) => Some(*a as usize..*b as usize),
                _ => panic!("{}: not a span", key),
            },
            None => None,
            other => panic!("{}: not a span: {:?}", key, other),
        }
    }
    /// The exact bytes of a text field: "<key>_hex" when the tool wrote one.
    pub fn bytes(&self, key: &str) -> Vec<u8> {
        if let Some(Json::Text(hex)) = self.get(&format!("{}_hex", key)) {
            return (0..hex.len() / 2)
                .map(|i| u8::from_str_radix(&hex[2 * i..2 * i + 2], 16).unwrap())
                .collect();
        }
        self.text(key).as_bytes().to_vec()
    }
}

pub fn parse_json(text: &str) -> Json {
    let mut p = Parser {
        s: text.as_bytes(),
        i: 0,
    };
    let v = p.value();
    p.blank();
    assert_eq!(p.i, p.s.len(), "trailing bytes in {}", text);
    v
}

struct Parser<'a> {
    s: &'a [u8],
    i: usize,
}

impl<'a> Parser<'a> {
    fn blank(&mut self) {
        while self.i < self.s.len() && b" \t\r\n".contains(&self.s[self.i]) {
            self.i += 1;
        }
    }
    fn eat(&mut self, c: u8) {
        self.blank();
        assert_eq!(self.s[self.i], c, "expected {} at {}", c as char, self.i);
        self.i += 1;
    }
    fn value(&mut self) -> Json {
        self.blank();
        match self.s[self.i] {
            b'{' => {
                self.i += 1;
                let mut fields = Vec::new();
                self.blank();
                if self.s[self.i] == b'}' {
                    self.i += 1;
                    return Json::Object(fields);
                }
                loop {
                    self.blank();
                    let key = self.string();
                    self.eat(b':');
                    fields.push((key, self.value()));
                    self.blank();
                    self.i += 1;
                    if self.s[self.i - 1] == b'}' {
                        return Json::Object(fields);
                    }
                }
            }
            b'[' => {
                self.i += 1;
                let mut items = Vec::new();
                self.blank();
                if self.s[self.i] == b']' {
                    self.i += 1;
                    return Json::Array(items);
                }
                loop {
                    items.push(self.value());
                    self.blank();
                    self.i += 1;
                    if self.s[self.i - 1] == b']' {
                        return Json::Array(items);
                    }
                }
            }
            b'"' => Json::Text(self.string()),
            b't' => {
                self.i += 4;
                Json::Bool(true)
            }
            b'f' => {
                self.i += 5;
                Json::Bool(false)
            }
            b'n' => {
                self.i += 4;
                Json::Null
            }
            _ => {
                let start = self.i;
                while self.i < self.s.len() && b"+-0123456789.eE".contains(&self.s[self.i]) {
                    self.i += 1;
                }
                let number = std::str::from_utf8(&self.s[start..self.i]).unwrap();
                Json::Number(number.parse().unwrap())
            }
        }
    }
    fn hex4(&mut self) -> u32 {
        let digits = std::str::from_utf8(&self.s[self.i..self.i + 4]).unwrap();
        self.i += 4;
        u32::from_str_radix(digits, 16).unwrap()
    }
    fn string(&mut self) -> String {
        assert_eq!(self.s[self.i], b'"');
        self.i += 1;
        let mut out: Vec<u8> = Vec::new();
        loop {
            let c = self.s[self.i];
            self.i += 1;
            match c {
                b'"' => return String::from_utf8(out).unwrap(),
                b'\\' => {
                    let e = self.s[self.i];
                    self.i += 1;
                    let ch = match e {
                        b'n' => '\n',
                        b't' => '\t',
                        b'r' => '\r',
                        b'b' => '\u{8}',
                        b'f' => '\u{c}',
                        b'u' => {
                            let mut code = self.hex4();
                            if (0xD800..0xDC00).contains(&code) {
                                self.i += 2; // the \u of the low half
                                code = 0x10000 + ((code - 0xD800) << 10) + (self.hex4() - 0xDC00);
                            }
                            char::from_u32(code).unwrap()
                        }
                        other => other as char,
                    };
                    let mut buffer = [0u8; 4];
                    out.extend_from_slice(ch.encode_utf8(&mut buffer).as_bytes());
                }
                _ => out.push(c),
            }
        }
    }
}

/// The repository's root (two levels above the crate).
pub fn root() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("../..")
}

/// The native tool: CEXPR_TOOL, or build/tools/cexpr of the repository.
pub fn tool() -> PathBuf {
    let path = std::env::var_os("CEXPR_TOOL")
        .map(PathBuf::from)
        .unwrap_or_else(|| root().join("build/tools/cexpr"));
    assert!(
        path.exists(),
        "the native tool {:?} is missing: build it or set CEXPR_TOOL",
        path
    );
    path
}

/// Texts built from pieces of the language and pieces that break it, the same mixture as the
/// Python suite's, from a fixed seed. None holds a line end, and none is blank or a comment
/// line, so that each is one line of a file for the tool.
pub fn generate(count: usize, seed: u64) -> Vec<Vec<u8>> {
    const KEYWORDS: [&str; 19] = [
        "MULT", "DIV", "IMULT", "IDIV", "MOD", "ADD", "SUB", "EQU", "DIFF", "GT", "LT", "LE", "GE",
        "AND", "OR", "XOR", "NOT", "OBRA", "CBRA",
    ];
    let mut pieces: Vec<Vec<u8>> = Vec::new();
    for _ in 0..3 {
        pieces.extend(KEYWORDS.iter().map(|k| format!("%%{}%%", k).into_bytes()));
        for p in ["1", "007", "2.5", "1.", "3", "1.2.3", "42"] {
            pieces.push(p.as_bytes().to_vec());
        }
    }
    for _ in 0..2 {
        for p in [
            "%%LVF_a%%",
            "%%GVF_speed%%",
            "%%LBB_n%%",
            "%%GBB_m%%",
            "%%LBT_s%%",
            "%%GBT_t%%",
            "%%abc%%",
            "%%hello world%%",
            "%%%%",
            "%%add%%",
        ] {
            pieces.push(p.as_bytes().to_vec());
        }
    }
    for p in [
        &b"abc"[..],
        b"%%open",
        b"%%",
        b"%",
        b"\x00",
        b"\xff",
        b"%%\xe9\xff%%",
        b"\t",
        b"#",
    ] {
        pieces.push(p.to_vec());
    }
    let mut state = seed | 1;
    let mut next = move |n: u64| {
        // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        (state.wrapping_mul(0x2545_F491_4F6C_DD1D) >> 33) % n
    };
    (0..count)
        .map(|_| {
            let parts = 1 + next(12);
            let mut text = Vec::new();
            for _ in 0..parts {
                text.extend_from_slice(&pieces[next(pieces.len() as u64) as usize]);
                let blanks = [0usize, 1, 1, 1, 2][next(5) as usize];
                text.extend(std::iter::repeat(b' ').take(blanks));
            }
            let first = text.iter().position(|&b| b != b' ' && b != b'\t');
            if first.map_or(true, |i| text[i] == b'#') {
                let mut prefixed = b"1 ".to_vec();
                prefixed.extend_from_slice(&text);
                return prefixed;
            }
            text
        })
        .collect()
}

/// One row of the grammar table: group, text, code name, position, the written tokens.
pub struct Row {
    pub group: String,
    pub text: Vec<u8>,
    pub code: String,
    pub position: i32,
    pub tokens: Vec<u8>,
}

fn unescape(field: &[u8]) -> Vec<u8> {
    let mut out = Vec::new();
    let mut i = 0;
    while i < field.len() {
        if field[i] == b'\\' && i + 1 < field.len() {
            if field[i + 1] == b'x' && i + 3 < field.len() {
                let hex = std::str::from_utf8(&field[i + 2..i + 4]).unwrap();
                out.push(u8::from_str_radix(hex, 16).unwrap());
                i += 4;
            } else {
                out.push(field[i + 1]);
                i += 2;
            }
        } else {
            out.push(field[i]);
            i += 1;
        }
    }
    out
}

pub fn grammar_table() -> Vec<Row> {
    let table = std::fs::read(root().join("tests/data/grammar_table.tsv")).unwrap();
    table
        .split(|&b| b == b'\n')
        .filter(|line| !line.is_empty() && line[0] != b'#')
        .map(|line| {
            let line = line.strip_suffix(b"\r").unwrap_or(line);
            let fields: Vec<&[u8]> = line.split(|&b| b == b'\t').collect();
            assert_eq!(fields.len(), 5, "{}", String::from_utf8_lossy(line));
            Row {
                group: String::from_utf8_lossy(fields[0]).into_owned(),
                text: unescape(fields[1]),
                code: String::from_utf8_lossy(fields[2]).into_owned(),
                position: std::str::from_utf8(fields[3]).unwrap().parse().unwrap(),
                tokens: unescape(fields[4]),
            }
        })
        .collect()
}

/// One expected finding of the declarations table: severity, code, span, suggestion.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ExpectedFinding {
    pub severity: String,
    pub code: String,
    pub span: std::ops::Range<usize>,
    pub suggestion: Option<Vec<u8>>,
}

/// One case of the declarations table: the set it checks against, strict or not, the text and
/// its findings in order.
pub struct DeclaredCase {
    pub line: usize,
    pub group: String,
    pub set: String,
    pub strict: bool,
    pub text: Vec<u8>,
    pub findings: Vec<ExpectedFinding>,
}

fn expected_finding(field: &[u8]) -> ExpectedFinding {
    let mut parts = field.splitn(5, |&b| b == b' ');
    let mut next = || String::from_utf8(parts.next().unwrap().to_vec()).unwrap();
    let (severity, code, start, end) = (next(), next(), next(), next());
    ExpectedFinding {
        severity,
        code,
        span: start.parse().unwrap()..end.parse().unwrap(),
        suggestion: parts.next().map(unescape),
    }
}

/// The declarations table shared with the C++, C and Python suites: its sets (name, JSON) and
/// its cases.
pub fn declarations_table() -> (Vec<(String, Vec<u8>)>, Vec<DeclaredCase>) {
    let table = std::fs::read(root().join("tests/data/declarations_table.tsv")).unwrap();
    let (mut sets, mut cases) = (Vec::new(), Vec::new());
    for (number, line) in table.split(|&b| b == b'\n').enumerate() {
        let line = line.strip_suffix(b"\r").unwrap_or(line);
        if line.is_empty() || line[0] == b'#' {
            continue;
        }
        let fields: Vec<&[u8]> = line.split(|&b| b == b'\t').collect();
        let name = |i: usize| String::from_utf8(fields[i].to_vec()).unwrap();
        match fields[0] {
            b"declarations" if fields.len() == 3 => sets.push((name(1), fields[2].to_vec())),
            b"case" if fields.len() >= 5 && matches!(fields[3], b"lenient" | b"strict") => cases
                .push(DeclaredCase {
                    line: number + 1,
                    group: name(1),
                    set: name(2),
                    strict: fields[3] == b"strict",
                    text: unescape(fields[4]),
                    findings: fields[5..].iter().map(|f| expected_finding(f)).collect(),
                }),
            _ => panic!(
                "cannot read line {} of the declarations table: {}",
                number + 1,
                String::from_utf8_lossy(line)
            ),
        }
    }
    (sets, cases)
}
