// Bundles the client and the parts of vscode-languageclient it uses into one
// CommonJS file, the form VS Code loads an extension in.
import { build } from 'esbuild';

await build({
  entryPoints: ['src/extension.mjs'],
  outfile: 'dist/extension.js',
  bundle: true,
  format: 'cjs',
  platform: 'node',
  target: 'node18',
  external: ['vscode'],
  minify: true,
  sourcemap: false,
  logLevel: 'warning',
});
