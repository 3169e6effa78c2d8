// createCexpr() for node: compiles the module that the emscripten build wrote (the folder in
// CEXPR_WASM_DIR, or build-wasm/playground/wasm at the repository root) and binds the API, which
// makes its instances from the compiled module.
//
// SPDX-License-Identifier: MIT
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { bindCexpr, moduleMaker } from './api.js';

export { CexprAbortError, CexprDeclarations, MAX_TEXT_BYTES } from './api.js';

const here = dirname(fileURLToPath(import.meta.url));
export const wasmDir = resolve(process.env.CEXPR_WASM_DIR || join(here, '../../build-wasm/playground/wasm'));

export async function createCexpr() {
  const factory = createRequire(import.meta.url)(join(wasmDir, 'cexpr_wasm.js'));
  const compiled = await WebAssembly.compile(readFileSync(join(wasmDir, 'cexpr_wasm.wasm')));
  return bindCexpr(moduleMaker(factory, compiled));
}
