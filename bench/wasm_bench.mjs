// wasm_bench.mjs -- the WebAssembly module in node: the time to create an instance and
// maxims per second, by makeBytes() calls from JavaScript and by sample() inside the
// module.   node bench/wasm_bench.mjs PACKAGE_DIR DICTIONARY...
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [packageDir, ...dictionaries] = process.argv.slice(2);
const t0 = performance.now();
const { createZop } = await import(pathToFileURL(join(packageDir, 'node.js')).href);
const first = await createZop();
const firstMs = performance.now() - t0;
const times = [];
for (let i = 0; i < 50; i++) {
  const t = performance.now();
  await createZop();
  times.push(performance.now() - t);
}
times.sort((a, b) => a - b);
console.log(`instance: first ${firstMs.toFixed(1)} ms (import, compile, instantiate), then median ${times[25].toFixed(2)} ms`);

// The best rate of three runs of at least a second each.
function rate(run) {
  let best = 0;
  for (let round = 0; round < 3; round++) {
    let n = 0;
    const start = performance.now();
    while (performance.now() - start < 1000) n += run();
    best = Math.max(best, n / ((performance.now() - start) / 1000));
  }
  return best;
}

for (const path of dictionaries) {
  const data = new Uint8Array(readFileSync(path));
  first.load(data);
  const makeBytes = rate(() => {
    for (let i = 0; i < 1000; i++) first.makeBytes();
    return 1000;
  });
  const make = rate(() => {
    for (let i = 0; i < 1000; i++) first.make();
    return 1000;
  });
  const sample = rate(() => first.sample(data, { count: 100000, seed: 1 }).runs.length);
  console.log(`${path}: makeBytes ${Math.round(makeBytes)}/s, make ${Math.round(make)}/s, ` +
    `sample ${Math.round(sample)}/s`);
}
