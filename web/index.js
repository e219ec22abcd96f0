// index.js -- zop-engine for browsers, workers and bundlers: the zop maxim engine and its
// dictionary workbench in WebAssembly. The module's bytes are fetched from beside this
// file; a bundler that does not copy zop-module.wasm on its own needs it copied there
// (the package's README says how for each).
import { ConvertError, creator } from './zop.js';

// Where the module's bytes are: beside this file. A bundle that is no ES module (esbuild's
// default format, an IIFE) has no import.meta.url to find them by.
function moduleUrl() {
  const base = import.meta.url;
  try {
    return new URL('./zop-module.wasm', base);
  } catch {
    throw new Error(`zop-engine: cannot locate zop-module.wasm: import.meta.url is ${base === undefined ? 'undefined' : `'${base}'`}, ` +
      'as in a bundle that is no ES module; bundle it as one (esbuild --format=esm) and copy zop-module.wasm beside it');
  }
}

async function fetchModule() {
  const wasmUrl = moduleUrl();
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`zop-engine: cannot fetch ${wasmUrl}: ${response.status}`);
  return response.arrayBuffer();
}

export const createZop = creator(fetchModule);
export { ConvertError };
export default createZop;
