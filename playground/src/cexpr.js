// createCexpr() for browsers: emscripten's loader (bundled in from the build) with the module's
// binary fetched from beside this script and compiled once; the API makes its instances from it.
//
// SPDX-License-Identifier: MIT
import createCexprModule from 'cexpr-wasm-loader';

import { bindCexpr, moduleMaker } from '../wasm/api.js';

export { CexprAbortError, CexprDeclarations, MAX_TEXT_BYTES } from '../wasm/api.js';

export async function createCexpr(wasmUrl = new URL('cexpr_wasm.wasm', import.meta.url)) {
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`${wasmUrl}: ${response.status}`);
  const compiled = await WebAssembly.compile(await response.arrayBuffer());
  return bindCexpr(moduleMaker(createCexprModule, compiled));
}
