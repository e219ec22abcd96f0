// validate.mjs -- validates the winget and Scoop manifests that the build filled from the
// Windows zip against their schemas (schemas/), and checks that they name that zip: its
// file name, its SHA-256 and the programs that it holds.
// Usage: node validate.mjs MANIFESTS_DIR ZIP
// Exits 0 when all pass, 1 with each failure on standard error.
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import Ajv from 'ajv';
import yaml from 'js-yaml';

const [dir, zip] = process.argv.slice(2);
if (!dir || !zip) {
  console.error('usage: node validate.mjs MANIFESTS_DIR ZIP');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const ajv = new Ajv({ allErrors: true, strict: true });
for (const name of fs.readdirSync(path.join(here, 'schemas'))) {
  if (name.endsWith('.schema.json')) {
    ajv.addSchema(JSON.parse(fs.readFileSync(path.join(here, 'schemas', name), 'utf8')));
  }
}

const failures = [];
const expect = (ok, what) => { if (!ok) failures.push(what); };
const validate = (schema, data, file) => {
  const check = ajv.getSchema(schema);
  if (!check(data)) failures.push(`${file}: ${ajv.errorsText(check.errors)}`);
};

const sha256 = crypto.createHash('sha256').update(fs.readFileSync(zip)).digest('hex');
const zipName = path.basename(zip);
const folder = zipName.replace(/\.zip$/, '');
const listing = execFileSync('unzip', ['-Z1', zip], { encoding: 'utf8' }).split('\n');

const winget = {
  'ZopAuthors.Zop.yaml': 'zop:winget-version',
  'ZopAuthors.Zop.locale.en-US.yaml': 'zop:winget-defaultLocale',
  'ZopAuthors.Zop.installer.yaml': 'zop:winget-installer',
};
const versions = new Set();
for (const [name, schema] of Object.entries(winget)) {
  const file = path.join(dir, 'winget', name);
  const data = yaml.load(fs.readFileSync(file, 'utf8'));
  validate(schema, data, name);
  versions.add(`${data.PackageIdentifier} ${data.PackageVersion}`);
  if (data.ManifestType === 'installer') {
    const [installer] = data.Installers;
    expect(installer.InstallerSha256.toLowerCase() === sha256, `${name}: not the zip's SHA-256`);
    expect(installer.InstallerUrl.endsWith(`/${zipName}`), `${name}: names no ${zipName}`);
    for (const nested of data.NestedInstallerFiles) {
      const entry = nested.RelativeFilePath.replaceAll('\\', '/');
      expect(listing.includes(entry), `${name}: the zip holds no ${entry}`);
    }
  }
}
expect(versions.size === 1, `the winget manifests name different packages: ${[...versions]}`);

const scoopFile = path.join(dir, 'scoop', 'zop.json');
const scoop = JSON.parse(fs.readFileSync(scoopFile, 'utf8'));
validate('zop:scoop', scoop, 'zop.json');
const x64 = scoop.architecture['64bit'];
expect(x64.hash === sha256, "zop.json: not the zip's SHA-256");
expect(x64.url.endsWith(`/${zipName}`), `zop.json: names no ${zipName}`);
for (const bin of scoop.bin) {
  const entry = `${x64.extract_dir}/${bin}`;
  expect(listing.includes(entry), `zop.json: the zip holds no ${entry}`);
}
expect(`ZopAuthors.Zop ${scoop.version}` === [...versions][0],
       `zop.json's version ${scoop.version} is not winget's`);
expect(x64.extract_dir === folder, `zop.json: extract_dir is not ${folder}`);

if (failures.length) {
  for (const f of failures) console.error(`manifests: ${f}`);
  process.exit(1);
}
console.log(`manifests: winget and Scoop valid, for ${zipName} (${sha256})`);
