// createCexpr() for browsers: emscripten's loader (bundled in from the build) with the module's
// binary fetched from beside this script, and the API bound on top.
//
// SPDX-License-Identifier: MIT
import createCexprModule from 'cexpr-wasm-loader';

import { bindCexpr } from '../wasm/api.js';

export async function createCexpr(wasmUrl = new URL('cexpr_wasm.wasm', import.meta.url)) {
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`${wasmUrl}: ${response.status}`);
  const wasmBinary = new Uint8Array(await response.arrayBuffer());
  return bindCexpr(await createCexprModule({ wasmBinary }));
}
