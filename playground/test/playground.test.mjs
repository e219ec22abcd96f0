// The built playground in headless Chromium, served on 127.0.0.1. The maxims are compared
// with those of the native zopdic, run in the same test.
//
// ZOP_PLAYGROUND: the built page's folder; ZOPDIC: the native zopdic; ZOP_SAMPLE_DIC: the
// sample dictionary.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { serve, launch, missing, openPage } from "../browser.mjs";

const root = resolve(process.env.ZOP_PLAYGROUND ?? "");
const zopdic = process.env.ZOPDIC ?? "";
const sampleDic = process.env.ZOP_SAMPLE_DIC ?? "";

let why = await missing();
if (!why && !existsSync(join(root, "playground.js"))) why = `no built page in ${root} (ZOP_PLAYGROUND)`;
if (!why && !existsSync(zopdic)) why = `no native zopdic at ${zopdic} (ZOPDIC)`;
if (why) console.log(`playground browser tests skipped: ${why}`);

let server;
let chromium;
let scratch;
const requests = [];
const sampleLines = why ? [] : new TextDecoder("shift_jis").decode(readFileSync(sampleDic)).split("\r\n");

before(async () => {
  if (why) return;
  server = await serve(root);
  chromium = await launch();
  scratch = await mkdtemp(join(tmpdir(), "zop-playground-test-"));
});

after(async () => {
  await chromium?.close();
  await server?.close();
  if (scratch) await rm(scratch, { recursive: true, force: true });
  // The page asks for its own files and nothing else.
  for (const url of requests) {
    assert.ok(url.startsWith(server.url) || url.startsWith("data:") || url.startsWith("blob:"),
              `the page requested ${url}`);
  }
});

const it = (name, fn) => test(name, { skip: why ?? false }, fn);

async function open(hash = "") {
  const page = await openPage(chromium.browser, server.url + hash, requests);
  await page.setViewport({ width: 1280, height: 900 });
  return page;
}

// Runs action, then waits for the page's next update of problems, maxims and figures.
async function andUpdate(page, action) {
  const seen = await page.evaluate(() => Number(document.body.dataset.updates));
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.updates) > n, { timeout: 10000 }, seen);
}

async function setField(page, id, value) {
  await andUpdate(page, () => page.$eval(`[data-testid=${id}]`, (e, v) => {
    e.value = v;
    e.dispatchEvent(new Event("change"));
  }, String(value)));
}

const texts = (page, id) => page.$$eval(`[data-testid=${id}]`, (es) => es.map((e) => e.textContent));

function native(seed, count) {
  return execFileSync(zopdic, ["sample", sampleDic, "--seed", String(seed), "-n", String(count)],
                      { encoding: "utf8" });
}

// What zopdic sample writes for these maxims: each followed by a line break unless it
// ends in one.
const asPrinted = (maxims) => maxims.map((m) => (m.endsWith("\n") ? m : `${m}\n`)).join("");

async function typeAtEnd(page, keys) {
  await page.click("[data-testid=editor] .cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  await andUpdate(page, () => page.keyboard.type(keys));
}

it("loads the sample dictionary with no problems, its figures and maxims", async () => {
  const page = await open();
  assert.deepEqual(await texts(page, "diagnostic"), []);
  assert.equal((await texts(page, "problem-count"))[0], "no problems");
  assert.equal((await texts(page, "maxim")).length, 10);
  const stats = (await texts(page, "stats"))[0];
  assert.match(stats, /701/);
  await page.close();
});

it("makes the maxims that zopdic sample makes with the same seed", async () => {
  const page = await open();
  for (const seed of [7, 4000000000]) {
    await setField(page, "count", 3);
    await setField(page, "seed", seed);
    const maxims = await texts(page, "maxim");
    assert.equal(maxims.length, 3);
    assert.equal(asPrinted(maxims), native(seed, 3), `seed ${seed}`);
  }
  await page.close();
});

it("underlines a reference to an undeclared tag where it is typed", async () => {
  const page = await open();
  await typeAtEnd(page, "x $Thnig");
  const problems = await page.$$eval("[data-testid=diagnostic]", (es) =>
    es.map((e) => ({ line: e.dataset.line, column: e.dataset.column, text: e.textContent })));
  assert.equal(problems.length, 1);
  assert.equal(problems[0].line, String(sampleLines.length));
  assert.equal(problems[0].column, "3");
  assert.match(problems[0].text, /\$Thnig/);
  await page.waitForSelector(".cm-lintRange");
  assert.deepEqual(await page.$$eval(".cm-lintRange", (es) => es.map((e) => e.textContent)), ["$Thnig"]);
  // A click on the problem puts the cursor on its line.
  await page.click("[data-testid=diagnostic] button");
  assert.equal(await page.$eval(".cm-activeLineGutter", (e) => e.textContent), String(sampleLines.length));
  await page.close();
});

it("shows each maxim's derivation with the lines of the words it took", async () => {
  const page = await open();
  await setField(page, "seed", 7);
  await page.click("[data-testid=maxim]");
  await page.waitForSelector("[data-testid=trace]");
  // Each word given, shown whole or cut, begins as its line does (which ends in a
  // backslash where the word goes on into the next line).
  const words = await page.$$eval("[data-testid=trace] .ev-word[data-line]:not([data-prepared])", (es) =>
    es.map((e) => ({ line: Number(e.dataset.line), word: e.dataset.word, tag: e.dataset.tag })));
  assert.ok(words.some((w) => w.tag === "Main"), "the trace replaces $Main");
  for (const w of words) {
    const line = sampleLines[w.line - 1].replace(/\\$/, "");
    const word = w.word.replace(/\.\.\.$/, "");
    assert.ok(word.startsWith(line) || line.startsWith(word), `line ${w.line} "${line}" holds "${w.word}"`);
  }
  const last = words.at(-1).line;
  await page.click(`[data-testid=trace] .line-link[data-line="${last}"]`);
  assert.equal(await page.$eval(".cm-activeLineGutter", (e) => e.textContent), String(last));
  await page.close();
});

it("restores the page from a shared link", async () => {
  const page = await open();
  await typeAtEnd(page, "共有");
  await setField(page, "count", 4);
  await setField(page, "seed", 12345);
  await setField(page, "start", "Saying");
  await page.click("[data-testid=share]");
  await page.waitForFunction(() => !document.querySelector("[data-testid=share-link]").hidden);
  const link = await page.$eval("[data-testid=share-link]", (e) => e.value);
  assert.match(link, /#s=/);
  const state = async (p) => ({
    text: await p.evaluate(() => window.zopPlayground.text()),
    seed: await p.$eval("[data-testid=seed]", (e) => e.value),
    count: await p.$eval("[data-testid=count]", (e) => e.value),
    start: await p.$eval("[data-testid=start]", (e) => e.value),
    maxims: await texts(p, "maxim"),
  });
  const shared = await state(page);
  assert.ok(shared.text.endsWith("共有"));
  const again = await open(new URL(link).hash);
  assert.deepEqual(await state(again), shared);
  await page.close();
  await again.close();
});

it("blocks the Shift_JIS save of a file with a character Shift_JIS lacks, naming its place", async () => {
  const file = join(scratch, "emoji.txt");
  await writeFile(file, "#ZopDic 1.00\n*Main\n猫が😀と鳴く\n");
  const page = await open();
  const input = await page.$("[data-testid=open-file]");
  await andUpdate(page, () => input.uploadFile(file));
  assert.equal(await page.evaluate(() => window.zopPlayground.text()), "#ZopDic 1.00\n*Main\n猫が😀と鳴く\n");
  await page.click("[data-testid=save-sjis]");
  const blocked = await page.waitForSelector("[data-testid=save-blocked]");
  const text = await blocked.evaluate((e) => e.textContent);
  assert.match(text, /Not saved/);
  assert.match(text, /line 3:3/);
  assert.match(text, /U\+1F600/);
  await page.close();
});

// Saves with the button and resolves to the bytes of the file downloaded.
async function saved(page, button) {
  const dir = await mkdtemp(join(scratch, "download-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir, eventsEnabled: true });
  const done = new Promise((resolve) => cdp.on("Browser.downloadProgress", (e) => {
    if (e.state === "completed") resolve();
  }));
  await page.click(`[data-testid=${button}]`);
  await done;
  const [name] = await readdir(dir);
  return { name, bytes: await readFile(join(dir, name)) };
}

it("saves the sample as the bytes it came from, in Shift_JIS and in UTF-8", async () => {
  const page = await open();
  const sjis = await saved(page, "save-sjis");
  assert.equal(sjis.name, "kakugen.dic");
  assert.ok(sjis.bytes.equals(readFileSync(sampleDic)), "the Shift_JIS save is the sample's bytes");
  const utf8 = await saved(page, "save-utf8");
  assert.equal(utf8.name, "kakugen.txt");
  const converted = execFileSync(zopdic, ["convert", "--to-utf8", sampleDic]);
  assert.ok(utf8.bytes.equals(converted), "the UTF-8 save is what zopdic convert --to-utf8 writes");
  await page.close();
});

it("names at open each place of a file that the editor cannot hold as it is, and asks before saving", async () => {
  const file = join(scratch, "odd.dic");
  // Line 3 holds a CR inside the line, line 4 a byte that is no character.
  await writeFile(file, Buffer.concat([Buffer.from("#ZopDic 1.00\r\n*Main\r\na\rb\r\n"),
                                        Buffer.from([0x82, 0xa0, 0xff]), Buffer.from("\r\n")]));
  const page = await open();
  const input = await page.$("[data-testid=open-file]");
  await andUpdate(page, () => input.uploadFile(file));
  const places = () => page.$$eval("[data-testid=notice] li", (es) => es.map((e) => e.textContent));
  const opened = await places();
  assert.equal(opened.length, 2, opened.join("\n"));
  assert.match(opened[0], /^line 3:2.*CR/);
  assert.match(opened[1], /^line 4:2.*0xFF/);
  await page.click("[data-testid=save-sjis]");
  const asked = await page.$eval("[data-testid=notice]", (e) => e.textContent);
  assert.match(asked, /Saving as Shift_JIS changes odd\.dic/);
  assert.deepEqual(await places(), opened);
  // What it said is what it writes: the CR as a line end, the byte as the geta mark.
  const written = await saved(page, "save-anyway");
  assert.deepEqual([...written.bytes.subarray(21)], [...Buffer.from("a\r\nb\r\n\x82\xa0\x81\xac\r\n", "latin1")]);
  await page.close();
});
