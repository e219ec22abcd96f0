// node.js -- zop-engine for Node: the zop maxim engine and its dictionary workbench in
// WebAssembly, with the module's bytes read from beside this file.
import { readFile } from 'node:fs/promises';

import { ConvertError, creator } from './zop.js';

const wasmUrl = new URL('./zop-module.wasm', import.meta.url);

export const createZop = creator(() => readFile(wasmUrl));
export { ConvertError };
export default createZop;
