// The expressions offered to pick: well-formed ones of each construct, one with misspelt declared
// variables, then one of each error. Values fill the boxes of an example's variables that are
// still empty, so that it shows a value at once; an example with declarations fills an empty
// declarations panel with DECLARATIONS.
//
// SPDX-License-Identifier: MIT
export const EXAMPLES = [
  { label: 'comparison', text: '%%LVF_speed%% %%GT%% 3', values: { LVF_speed: '3.5' } },
  {
    label: 'two conditions',
    text: '%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%',
    values: { LVF_speed: '3.5', LBT_mode: 'auto' },
  },
  { label: 'arithmetic', text: '%%LVF_speed%% %%MULT%% 2 %%SUB%% 1', values: { LVF_speed: '3.5' } },
  { label: 'brackets', text: '%%OBRA%% 1 %%ADD%% 2 %%CBRA%% %%MULT%% 3' },
  { label: 'joining texts', text: '%%hello %% %%ADD%% %%GBT_name%%', values: { GBT_name: 'world' } },
  { label: 'negation', text: '%%NOT%% %%GVF_limit%% %%LT%% 10', values: { GVF_limit: '12' } },
  {
    label: 'declared variables',
    text: '%%LVF_sped%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%atuo%%',
    values: { LVF_speed: '3.5', LBT_mode: 'auto' },
    declarations: true,
  },
  { label: 'early end', text: '1 2 %%bad' },
  { label: 'unclosed bracket', text: '%%OBRA%% 1' },
  { label: 'wrong kind', text: '1 %%ADD%% %%abc%%' },
  { label: 'missing operand', text: '3 %%ADD%%' },
  { label: 'no opening %%', text: '1 abc' },
  { label: 'no closing %%', text: ' %%ADD' },
  { label: 'two dots', text: '2 1.2.3' },
];

// The example the page opens with.
export const FIRST = EXAMPLES[1];

// The declarations of the README's cexpr.json (examples/cexpr.json).
export const DECLARATIONS = `{
  "variables": {
    "LVF_speed": {"doc": "vehicle speed in km/h"},
    "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}
  },
  "strict": false
}
`;
