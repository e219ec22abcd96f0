// Builds the playground into one folder: the page, its bundled scripts (the editor and the
// page's own code, and the engine's worker, by esbuild), the engine's module files beside it, and the sample
// dictionary. Everything comes from node_modules as `npm ci` installed it; nothing is
// fetched.
//
//   node build.mjs --out DIR --engine DIR [--entry FILE] [--dic FILE]
//
// --engine names the folder of the engine's ES module and its .wasm; its files are copied
// to DIR/engine/, and the page imports FILE (default index.js) from there.
import { build } from "esbuild";
import { copyFile, mkdir, readdir, rm } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: {
    out: { type: "string" },
    engine: { type: "string" },
    entry: { type: "string", default: "index.js" },
    dic: { type: "string", default: join(here, "..", "kakugen.dic") },
  },
});
if (!values.out || !values.engine) {
  console.error("usage: node build.mjs --out DIR --engine DIR [--entry FILE] [--dic FILE]");
  process.exit(2);
}
const out = resolve(values.out);
await rm(out, { recursive: true, force: true });
await mkdir(join(out, "engine"), { recursive: true });

// The engine stays a module of its own, loaded from the page's folder.
const engineModule = {
  name: "zop-engine",
  setup(b) {
    b.onResolve({ filter: /^zop-engine$/ }, () => ({ path: `./engine/${values.entry}`, external: true }));
  },
};

// The page's script, and the worker that runs the engine for it (a module worker, which
// imports the engine from the same folder as the page does).
await build({
  entryPoints: { playground: join(here, "src", "main.js"), worker: join(here, "src", "worker.js") },
  bundle: true,
  format: "esm",
  target: "es2022",
  minify: true,
  legalComments: "linked",
  outdir: out,
  plugins: [engineModule],
  logLevel: "warning",
});

for (const f of ["index.html", "playground.css"]) await copyFile(join(here, f), join(out, f));
await copyFile(values.dic, join(out, "kakugen.dic"));
for (const f of await readdir(values.engine)) {
  if (/\.(m?js|wasm)$/.test(f)) await copyFile(join(values.engine, f), join(out, "engine", f));
}
