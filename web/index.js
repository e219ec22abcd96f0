// index.js -- zop-engine for browsers, workers and bundlers: the zop maxim engine and its
// dictionary workbench in WebAssembly. The module's bytes are fetched from beside this
// file; a bundler that does not copy zop-module.wasm on its own needs it copied there
// (the package's README says how for each).
import { ConvertError, creator } from './zop.js';

const wasmUrl = new URL('./zop-module.wasm', import.meta.url);

async function fetchModule() {
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`zop-engine: cannot fetch ${wasmUrl}: ${response.status}`);
  return response.arrayBuffer();
}

export const createZop = creator(fetchModule);
export { ConvertError };
export default createZop;
