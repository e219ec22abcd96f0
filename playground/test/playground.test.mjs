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
import { deflateRawSync } from "node:zlib";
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

// A dictionary of UTF-8 text of about size bytes: tags of Japanese words, each reached
// from Main.
function bigDictionary(size) {
  const lines = ["#ZopDic 1.00", "*Main"];
  const tags = [];
  let bytes = 0;
  for (let i = 0; bytes < size; i++) {
    const tag = [`*T${i}`, `猫が${i}回鳴いた`, `犬は${i}度吠える`, `鳥の歌 その${i}`];
    tags.push(...tag);
    lines.push(`$T${i}の話`);
    bytes += Buffer.byteLength(tag.join("\n")) + 12;
  }
  return [...lines, ...tags, ""].join("\n");
}

// Bytes of no text, the same at every run.
function junkBytes(n, seed = 12345) {
  const junk = Buffer.alloc(n);
  let x = seed;
  for (let i = 0; i < junk.length; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    junk[i] = x >>> 24;
  }
  return junk;
}

// The line that the editor's gutter marks as the cursor's, once it is line (or, if it
// never comes to be, the one it marks): the editor draws a line that it scrolls to in its
// next frames, after the click that asked for it has been handled.
async function activeLine(page, line) {
  await page.waitForFunction((l) => document.querySelector(".cm-activeLineGutter")?.textContent === l,
                             { timeout: 10000 }, String(line))
    .catch((e) => { if (e.name !== "TimeoutError") throw e; });
  return page.evaluate(() => document.querySelector(".cm-activeLineGutter")?.textContent ?? null);
}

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
  assert.equal(await activeLine(page, sampleLines.length), String(sampleLines.length));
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
  assert.equal(await activeLine(page, last), String(last));
  // The preparations of fixed tags that the maxim did not take are folded, the others open.
  const preparations = await page.$$eval("[data-testid=trace] > li", (es) => es
    .filter((li) => li.querySelector(":scope > .branch .ev-prepare, :scope > .ev-prepare"))
    .map((li) => ({ tag: li.querySelector(".ev-prepare").dataset.tag, unused: li.dataset.unused === "1",
                    open: !li.querySelector(":scope > ul")?.hidden })));
  const taken = new Set(await page.$$eval("[data-testid=trace] > li > ul .ev-word[data-prepared]",
                                          (es) => es.map((e) => e.dataset.tag)));
  assert.ok(preparations.some((p) => p.unused), "the first maxim of seed 7 leaves fixed tags unused");
  for (const p of preparations) {
    assert.equal(p.unused, !taken.has(p.tag), p.tag);
    assert.equal(p.open, !p.unused, p.tag);
  }
  await page.close();
});

it("pointing at a part of a maxim lights the line of its word and its step in the tree", async () => {
  const page = await open();
  await andUpdate(page, () => paste(page, "#ZopDic 1.00\n*Main\n「$A」と$F\n*A\n日本\n+F\nf$G\n*G\ng\n"));
  await page.waitForSelector("[data-testid=maxim] .piece");
  // Each piece is the text of one word: the prepared text of +F is its word's and $G's.
  const pieces = await page.$eval("[data-testid=maxim]", (m) => [...m.querySelectorAll(".piece")]
    .map((e) => [e.textContent, e.dataset.line]));
  assert.deepEqual(pieces, [["「", "3"], ["日本", "5"], ["」と", "3"], ["f", "7"], ["g", "9"]]);
  const lit = () => page.evaluate(() => ({
    lines: [...document.querySelectorAll(".cm-lit-line")].map((e) => e.textContent),
    pieces: [...document.querySelectorAll("[data-testid=maxim] .piece.lit")].map((e) => e.textContent),
    steps: [...document.querySelectorAll("[data-testid=trace] .ev.lit")].map((e) => e.dataset.tag),
  }));
  await page.hover("[data-testid=maxim] .piece[data-line='3']");
  assert.deepEqual(await lit(), { lines: ["「$A」と$F"], pieces: ["「", "」と"], steps: [] });
  await page.click("[data-testid=maxim] .piece[data-line='5']");  // opens the tree
  await page.waitForSelector("[data-testid=trace]");
  await page.hover("[data-testid=maxim] .piece[data-line='9']");
  assert.deepEqual(await lit(), { lines: ["g"], pieces: ["g"], steps: ["G"] });
  await page.mouse.move(0, 0);
  await page.focus("[data-testid=maxim] .piece[data-line='7']");  // the keyboard's way
  assert.deepEqual(await lit(), { lines: ["f$G"], pieces: ["f"], steps: ["F"] });
  await page.$eval("[data-testid=maxim] .piece[data-line='7']", (e) => e.blur());
  assert.deepEqual(await lit(), { lines: [], pieces: [], steps: [] });
  await page.close();
});

it("restores the page from a shared link", async () => {
  const page = await open();
  await typeAtEnd(page, "共有");
  await setField(page, "count", 4);
  await setField(page, "seed", 12345);
  await setField(page, "start", "Saying");
  await page.click("[data-testid=share]");
  // The sample's link is longer than links carry: the page offers files first.
  await page.waitForSelector("[data-testid=link-long]:not([hidden])");
  await page.click("[data-testid=long-copy]");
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
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir, eventsEnabled: true,
                                                  browserContextId: page.browserContext().id });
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
  // Line 3 holds a CR inside the line, line 4 a lead byte without its second byte.
  await writeFile(file, Buffer.concat([Buffer.from("#ZopDic 1.00\r\n*Main\r\na\rb\r\n"),
                                        Buffer.from([0x82, 0xa0, 0x81]), Buffer.from("\r\n")]));
  const page = await open();
  const input = await page.$("[data-testid=open-file]");
  await andUpdate(page, () => input.uploadFile(file));
  const places = () => page.$$eval("[data-testid=notice] li", (es) => es.map((e) => e.textContent));
  const opened = await places();
  assert.equal(opened.length, 2, opened.join("\n"));
  assert.match(opened[0], /^line 3:2.*CR/);
  assert.match(opened[1], /^line 4:2.*0x81/);
  await page.click("[data-testid=save-sjis]");
  await page.waitForFunction(() => /Saving as/.test(document.querySelector("[data-testid=notice]").textContent));
  const asked = await page.$eval("[data-testid=notice]", (e) => e.textContent);
  assert.match(asked, /Saving as Shift_JIS changes odd\.dic/);
  assert.deepEqual(await places(), opened);
  // What it said is what it writes: the CR as a line end, the byte as the geta mark.
  const written = await saved(page, "save-anyway");
  assert.deepEqual([...written.bytes.subarray(21)], [...Buffer.from("a\r\nb\r\n\x82\xa0\x81\xac\r\n", "latin1")]);
  // Opened again, its notice stays while the text is edited, and goes once a paste has
  // replaced the whole text, which is no longer the file's.
  await andUpdate(page, () => input.uploadFile(file));
  await typeAtEnd(page, "x");
  assert.equal(await page.$eval("[data-testid=notice]", (e) => e.hidden), false);
  await andUpdate(page, () => paste(page, valid));
  assert.equal(await page.$eval("[data-testid=notice]", (e) => e.hidden), true);
  await page.close();
});

// Replaces the whole text as a paste does (select all, then a paste event with the text).
async function paste(page, text) {
  await page.click("[data-testid=editor] .cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.$eval("[data-testid=editor] .cm-content", (e, t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    e.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

function nativeOf(file, seed, count) {
  return execFileSync(zopdic, ["sample", file, "--seed", String(seed), "-n", String(count)], { encoding: "utf8" });
}

// Each of its maxims is ten times the last: the instance runs out of memory and ends.
const growing = "#ZopDic 1.00\n-Main\n$Main$Main$Main$Main$Main$Main$Main$Main$Main$Main\n";
const valid = "#ZopDic 1.00\n*Main\nhello $Who\nbye $Who\n*Who\nworld\nfriend\n$Nobody\n";

for (const [label, before] of [
  ["after the engine ended", (page) => page.waitForFunction(
    () => /Cannot allocate memory/.test(document.querySelector("#maxims").textContent), { timeout: 60000 })],
  // Its figures shown, the engine is on its sample, which runs until the instance ends.
  ["while the engine still works on it", (page) => page.waitForFunction(
    () => /tags1 \(0 plain, 0 fixed, 1 repeatable\)/.test(document.querySelector("#stats").textContent),
    { timeout: 60000 })],
]) {
  it(`goes on with a new text ${label} on a dictionary that ends its instance`, async () => {
    const page = await open();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await setField(page, "count", 4);
    await setField(page, "seed", 5);
    await paste(page, growing);
    await before(page);
    await andUpdate(page, () => paste(page, valid));
    const file = join(scratch, "valid.dic");
    await writeFile(file, valid);
    assert.equal(asPrinted(await texts(page, "maxim")), nativeOf(file, 5, 4));
    const problems = await texts(page, "diagnostic");
    assert.equal(problems.length, 1, problems.join("\n"));
    assert.match(problems[0], /^line 8.*\$Nobody/);
    assert.match((await texts(page, "stats"))[0], /tags2 \(2 plain/);
    const utf8 = await saved(page, "save-utf8");
    assert.equal(utf8.bytes.toString(), valid);
    await andUpdate(page, async () => (await page.$("[data-testid=open-file]")).uploadFile(file));
    assert.equal(await page.$eval("#file-name", (e) => e.textContent), "valid.dic · Shift_JIS");
    assert.deepEqual(errors, []);
    await page.close();
  });
}

it("shows nothing of a text replaced while the engine looks at it, only what the new text gives", async () => {
  const page = await open();
  await setField(page, "count", 4);
  await setField(page, "seed", 5);
  await page.click("[data-testid=editor] .cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  // In one task: a new seed sets the engine to work on the sample dictionary, and a paste
  // replaces the text before the engine has answered.
  await andUpdate(page, () => page.evaluate((t) => {
    const seed = document.querySelector("[data-testid=seed]");
    seed.value = "6";
    seed.dispatchEvent(new Event("change"));
    const data = new DataTransfer();
    data.setData("text/plain", t);
    document.querySelector("[data-testid=editor] .cm-content").dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, valid));
  const file = join(scratch, "valid.dic");
  await writeFile(file, valid);
  assert.equal(asPrinted(await texts(page, "maxim")), nativeOf(file, 6, 4));
  const problems = await texts(page, "diagnostic");
  assert.equal(problems.length, 1, problems.join("\n"));
  assert.match(problems[0], /^line 8.*\$Nobody/);
  await page.close();
});

// A link whose fragment is deflated JSON of this value.
const linkOf = (value) => `#s=${deflateRawSync(Buffer.from(JSON.stringify(value))).toString("base64url")}`;
const whole = linkOf({ dic: "#ZopDic 1.00\n*Main\nshared\n", seed: 1, count: 2, start: "" });

for (const [label, hash] of [
  ["cut short", whole.slice(0, whole.length - 6)],
  ["not base64", "#s=garbage!!"],
  ["without the dictionary", linkOf({ seed: 1, count: 2 })],
  ["not JSON", `#s=${deflateRawSync(Buffer.from("{dic:")).toString("base64url")}`],
]) {
  it(`says that a link ${label} could not be read, on opening and on an open page`, async () => {
    const page = await open(hash);
    const notice = async () => page.$eval("[data-testid=link-unread]", (e) => (e.hidden ? "" : e.textContent));
    assert.match(await notice(), /This link could not be read.*sample dictionary is shown/);
    assert.equal(await page.evaluate(() => window.zopPlayground.text()), sampleLines.join("\r\n"));
    await typeAtEnd(page, "x");
    assert.match(await notice(), /could not be read/, "the notice stays after the next update");
    await page.click("[data-testid=close-notice]");
    await page.evaluate(() => { location.hash = "#elsewhere"; });
    await page.evaluate((h) => { location.hash = h; }, hash);
    await page.waitForSelector("[data-testid=link-unread]:not([hidden])");
    assert.match(await notice(), /This link could not be read.*keeps the dictionary it had/);
    assert.doesNotMatch(await notice(), /fetch/i);
    assert.ok((await page.evaluate(() => window.zopPlayground.text())).endsWith("x"));
    await page.close();
  });
}

it("shows the first places of a binary file in a notice of bounded height, Close first", async () => {
  const file = join(scratch, "junk.dic");
  await writeFile(file, junkBytes(5000));
  const page = await open();
  // Asked first whether to open bytes of no text.
  await (await page.$("[data-testid=open-file]")).uploadFile(file);
  await page.waitForSelector("[data-testid=open-binary]:not([hidden])");
  await andUpdate(page, () => page.click("[data-testid=open-anyway]"));
  const box = await page.$eval("[data-testid=notice]", (n) => ({
    height: n.getBoundingClientRect().height,
    places: n.querySelectorAll("li").length,
    more: n.querySelector("[data-testid=more-places]")?.textContent ?? "",
    first: n.querySelector("button")?.dataset.testid,
    editor: document.querySelector("[data-testid=editor]").getBoundingClientRect().height,
  }));
  assert.ok(box.height <= 0.4 * 900, `the notice is ${box.height} px tall`);
  assert.ok(box.editor >= 400, `the editor is ${box.editor} px tall`);
  assert.equal(box.places, 8);
  assert.match(box.more, /^and \d+ more places/);
  assert.equal(box.first, "close-notice");
  await page.close();
});

for (const [label, width, height, columns] of [
  ["a desktop", 1280, 900, 2],
  ["a phone", 390, 844, 1],
]) {
  it(`lays the page out in ${columns} column${columns === 1 ? "" : "s"} on ${label}`, async () => {
    const page = await open();
    await page.setViewport({ width, height });
    const [editor, aside] = await page.$$eval(".editor-pane, aside", (es) => es.map((e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, bottom: r.bottom, width: r.width };
    }));
    if (columns === 1) {
      assert.ok(aside.top >= editor.bottom - 1, "the panel is below the editor");
      assert.ok(editor.width >= width - 20 && aside.width >= width - 20, `${editor.width} and ${aside.width} px wide`);
    } else {
      assert.ok(aside.left > editor.left && aside.top === editor.top, "the panel is beside the editor");
    }
    await page.close();
  });
}

it("follows a dark colour scheme in the page and the editor", async () => {
  const page = await open();
  // The relative luminance of a computed rgb() colour.
  const colours = async () => page.evaluate(() => {
    const lum = (c) => {
      const [r, g, b] = c.match(/[\d.]+/g).slice(0, 3).map((v) => {
        const s = Number(v) / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const style = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      page: lum(style("body").backgroundColor) || lum(style("html").backgroundColor),
      editor: lum(style(".cm-editor").backgroundColor),
      gutter: lum(style(".cm-gutters").backgroundColor),
      text: lum(style(".cm-content").color),
    };
  });
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  const dark = await colours();
  for (const part of ["page", "editor", "gutter"]) assert.ok(dark[part] < 0.05, `${part} ${dark[part]}`);
  assert.ok(dark.text > 0.5, `text ${dark.text}`);
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  const light = await colours();
  for (const part of ["editor", "gutter"]) assert.ok(light[part] > 0.8, `${part} ${light[part]}`);
  await page.close();
});

for (const [label, id, value, said] of [
  ["a count above its bound", "count", "5000", /No maxims: the count is a whole number from 1 to 1000, not "5000"/],
  ["a count of no number", "count", "1e3", /No maxims: the count is a whole number from 1 to 1000/],
  ["a seed above its bound", "seed", "99999999999", /No maxims: the seed is a whole number from 0 to 4294967295, not "99999999999"/],
  ["a negative seed", "seed", "-1", /No maxims: the seed is a whole number/],
  ["a start tag that is not declared", "start", "Nope", /^No maxims: there is no tag Nope\.$/],
  ["a start tag that is no name", "start", "a-b", /^No maxims: a tag name holds only ASCII letters/],
]) {
  it(`makes no maxims for ${label}, and keeps the field as it is`, async () => {
    const page = await open();
    await setField(page, id, value);
    assert.equal(await page.$eval(`[data-testid=${id}]`, (e) => e.value), value);
    assert.equal(await page.$eval(`[data-testid=${id}]`, (e) => e.getAttribute("aria-invalid")), "true");
    assert.deepEqual(await texts(page, "maxim"), []);
    assert.match(await page.$eval("#maxims", (e) => e.textContent), said);
    await page.close();
  });
}

it("shows the bounds of count and seed, and the whole of the largest seed, which it uses", async () => {
  const page = await open();
  assert.equal(await page.$eval("#count-bounds", (e) => e.textContent), "1–1000");
  assert.equal(await page.$eval("#seed-bounds", (e) => e.textContent), "0–4294967295");
  await setField(page, "count", 1000);
  await setField(page, "seed", 4294967295);
  const seed = await page.$eval("[data-testid=seed]", (e) => ({ scroll: e.scrollWidth, client: e.clientWidth }));
  assert.ok(seed.scroll <= seed.client, `the seed field shows ${seed.client} of ${seed.scroll} px`);
  const maxims = await texts(page, "maxim");
  assert.equal(maxims.length, 1000);
  assert.equal(asPrinted(maxims), native(4294967295, 1000));
  await page.close();
});

it("names the editor, hints at what to do, and says when the text is no longer the file's", async () => {
  const page = await open();
  assert.equal(await page.$eval(".cm-content", (e) => e.getAttribute("aria-label")), "dictionary text");
  const label = () => page.$eval("#file-name", (e) => e.textContent);
  const hint = () => page.$eval("[data-testid=hint]", (e) => (e.hidden ? "" : e.textContent));
  assert.match(await hint(), /Write a dictionary/);
  assert.equal(await label(), "kakugen.dic · Shift_JIS");
  await typeAtEnd(page, "x");
  assert.equal(await label(), "kakugen.dic · Shift_JIS · edited");
  assert.equal(await hint(), "");
  await andUpdate(page, () => paste(page, valid));
  assert.equal(await label(), "pasted text, not saved");
  assert.equal((await saved(page, "save-utf8")).name, "dictionary.txt");
  await page.close();
});

it("samples a Shift_JIS file's own bytes where some are no character, until the text is changed", async () => {
  const file = join(scratch, "byte.dic");
  await writeFile(file, Buffer.concat([Buffer.from("#ZopDic 1.00\r\n*Main\r\nab\r\n"),
                                        Buffer.from([0x82, 0xa0, 0x85, 0x40]), Buffer.from("x\r\n")]));
  const page = await open();
  await setField(page, "count", 6);
  await setField(page, "seed", 3);
  await andUpdate(page, async () => (await page.$("[data-testid=open-file]")).uploadFile(file));
  const problems = () => texts(page, "diagnostic");
  const opened = await problems();
  assert.equal(opened.length, 1, opened.join("\n"));
  assert.match(opened[0], /^line 4:2.*the bytes 0x85 0x40 are not a Shift_JIS character/);
  assert.equal(asPrinted(await texts(page, "maxim")), nativeOf(file, 3, 6));
  await typeAtEnd(page, "y");
  const changed = await problems();
  assert.equal(changed.length, 1, changed.join("\n"));
  assert.match(changed[0], /^line 4:2.*bytes of the file that are no character/);
  assert.doesNotMatch(changed[0], /has no Shift_JIS form/);
  await page.close();
});

it("keeps up with typing into a 1 MB dictionary, showing the problem of the last keystroke", async () => {
  // Tags of Japanese words, each reached from Main, to 1 MB of UTF-8 (the benchmark
  // bench/playground.sh times the same typing).
  const file = join(scratch, "big.txt");
  await writeFile(file, bigDictionary(1_000_000));
  const page = await open();
  await andUpdate(page, async () => (await page.$("[data-testid=open-file]")).uploadFile(file));
  assert.deepEqual(await texts(page, "diagnostic"), []);
  const big = await page.evaluate(() => window.zopPlayground.text());
  assert.equal(big, readFileSync(file, "utf8"));
  await page.click("[data-testid=editor] .cm-content");
  // The text went into the editor piece by piece, and one undo takes it all back.
  for (const [key, shift, expected] of [["KeyZ", false, sampleLines.join("\r\n")], ["KeyZ", true, big]]) {
    await page.keyboard.down("Control");
    if (shift) await page.keyboard.down("Shift");
    await page.keyboard.press(key);
    if (shift) await page.keyboard.up("Shift");
    await page.keyboard.up("Control");
    assert.ok(await page.evaluate((t) => window.zopPlayground.text() === t, expected), shift ? "redo" : "undo");
  }
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  // Seven keys each after the page has looked at the text of the one before, then three
  // faster than the pause.
  for (const [i, key] of [..."x $Typoxyz"].entries()) {
    await page.keyboard.type(key);
    await new Promise((r) => setTimeout(r, i < 7 ? 400 : 80));
  }
  await page.waitForFunction(() => document.querySelector("#problems").textContent.includes("$Typoxyz"),
                             { timeout: 10000 });
  const problems = await texts(page, "diagnostic");
  assert.equal(problems.length, 1);
  assert.match(problems[0], /\$Typoxyz/);
  await page.close();
});

// Waits until the page has kept its text in the browser after the action.
async function andKept(page, action) {
  const seen = await page.evaluate(() => Number(document.body.dataset.kept ?? 0));
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.kept ?? 0) > n, { timeout: 10000 }, seen);
}

it("keeps the text with its file and the fields through a reload, asking before the page is left", async () => {
  const page = await open();
  const dialogs = [];
  page.on("dialog", (d) => { dialogs.push(d.type()); d.accept(); });
  await setField(page, "seed", 42);
  await andKept(page, () => typeAtEnd(page, "保存"));
  const before = await page.evaluate(() => window.zopPlayground.text());
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === "1", { timeout: 30000 });
  assert.deepEqual(dialogs, ["beforeunload"]);
  assert.equal(await page.evaluate(() => window.zopPlayground.text()), before);
  assert.equal(await page.$eval("#file-name", (e) => e.textContent), "kakugen.dic · Shift_JIS · edited");
  assert.equal(await page.$eval("[data-testid=seed]", (e) => e.value), "42");
  // Kept as a Shift_JIS file with CR LF: saved so.
  const sjis = await saved(page, "save-sjis");
  assert.equal(sjis.name, "kakugen.dic");
  assert.ok(sjis.bytes.equals(Buffer.concat([readFileSync(sampleDic), Buffer.from([0x95, 0xdb, 0x91, 0xb6])])));
  // Saved to a file, the page is left without asking; and the sample comes back with Sample.
  await page.click("[data-testid=load-sample]");
  await page.waitForFunction((t) => window.zopPlayground.text() === t, { timeout: 10000 }, sampleLines.join("\r\n"));
  await page.close();
});

it("asks before Open or Sample replace unsaved text; undo brings the text back with its file", async () => {
  const file = join(scratch, "other.txt");
  await writeFile(file, "#ZopDic 1.00\n*Main\n別の辞書\n");
  const page = await open();
  await typeAtEnd(page, "x");
  const edited = await page.evaluate(() => window.zopPlayground.text());
  for (const button of ["open", "load-sample"]) {
    await page.click(`[data-testid=${button}]`);
    const asked = await page.waitForSelector("[data-testid=ask-unsaved]:not([hidden])");
    assert.match(await asked.evaluate((e) => e.textContent), /changes that no file holds/);
    assert.equal(await page.evaluate(() => window.zopPlayground.text()), edited, button);
    await page.click("[data-testid=close-notice]");
  }
  await page.click("[data-testid=open]");
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("[data-testid=replace-anyway]")]);
  await andUpdate(page, () => chooser.accept([file]));
  assert.equal(await page.$eval("#file-name", (e) => e.textContent), "other.txt · UTF-8");
  await page.click("[data-testid=editor] .cm-content");
  await andUpdate(page, async () => {
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyZ");
    await page.keyboard.up("Control");
  });
  assert.equal(await page.evaluate(() => window.zopPlayground.text()), edited);
  assert.equal(await page.$eval("#file-name", (e) => e.textContent), "kakugen.dic · Shift_JIS · edited");
  const utf8 = await saved(page, "save-utf8");
  assert.ok(utf8.bytes.toString().endsWith("x") && utf8.bytes.toString().includes("\r\n"), "its line ends came back");
  await page.close();
});

it("lists at most 200 problems of a kind, counts the rest, and shows more on asking", async () => {
  const refs = Array.from({ length: 250 }, (_, i) => `$U${i}`).join("\n");
  const page = await open();
  await andUpdate(page, () => paste(page, `#ZopDic 1.00\n*Main\n${refs}\n`));
  const rows = async () => ({
    listed: (await texts(page, "diagnostic")).length,
    unlisted: await texts(page, "unlisted"),
    count: (await texts(page, "problem-count"))[0],
  });
  const first = await rows();
  assert.equal(first.listed, 200);
  assert.equal(first.unlisted.length, 1);
  assert.match(first.unlisted[0], /^line 203.*50 more warnings of the kind undeclared-tag/);
  assert.equal(first.count, "250 warnings");
  await andUpdate(page, () => page.click("[data-testid=show-more]"));
  const more = await rows();
  assert.equal(more.listed, 250);
  assert.deepEqual(more.unlisted, []);
  await page.close();
});

for (const [label, name, bytes, asked] of [
  // As an image is: among its bytes many a zero.
  ["a file of no text", "photo.png",
   () => Buffer.concat([Buffer.from("\x89PNG\r\n\x1a\n", "latin1"), junkBytes(300000).map((b, i) => (i % 3 ? b : 0))]),
   /photo\.png is not a dictionary: this is no dictionary but binary data/],
  // Random bytes hold few zeros, but a tenth of them are control characters.
  ["random bytes", "noise.dic", () => junkBytes(2_000_000), /noise\.dic is not a dictionary: 11% of its bytes are control characters/],
  // Random bytes of no control character: neither encoding reads a tenth of them.
  ["random bytes of no control character", "noise.txt", () => junkBytes(200_000).map((b) => 0x20 + (b % 0xe0)),
   /noise\.txt is not a dictionary: \d+% of its bytes are characters neither in Shift_JIS nor in UTF-8/],
  ["a file of over 10 MB", "large.txt", () => Buffer.from(bigDictionary(10_600_000)), /large\.txt is 10\.\d MB: .*typing may be slow/],
]) {
  it(`asks before opening ${label}, and draws at most 200 problems of a kind once it is open`, async () => {
    const file = join(scratch, name);
    await writeFile(file, bytes());
    const page = await open();
    await (await page.$("[data-testid=open-file]")).uploadFile(file);
    const notice = await page.waitForSelector("[data-testid^=open-]:not([hidden])");
    assert.match(await notice.evaluate((e) => e.textContent), asked);
    assert.equal(await page.evaluate(() => window.zopPlayground.text()), sampleLines.join("\r\n"));
    await andUpdate(page, () => page.click("[data-testid=open-anyway]"));
    assert.match(await page.$eval("#file-name", (e) => e.textContent), new RegExp(`^${name.replace(".", "\\.")} · `));
    const kinds = await page.$$eval("[data-testid=diagnostic]", (es) => {
      const n = {};
      for (const e of es) n[`${e.dataset.code} ${e.className}`] = (n[`${e.dataset.code} ${e.className}`] ?? 0) + 1;
      return n;
    });
    for (const [kind, n] of Object.entries(kinds)) assert.ok(n <= 200, `${n} rows of ${kind}`);
    await page.close();
  });
}

it("shows a long maxim cut, with its whole size, and saves it whole; saves the sample as text and JSON", async () => {
  const long = "長".repeat(3000);
  const page = await open();
  await setField(page, "count", 2);
  await setField(page, "seed", 9);
  await andUpdate(page, () => paste(page, `#ZopDic 1.00\n*Main\n${"$A".repeat(30)}\n-A\n${"長".repeat(100)}\n`));
  const [maxim] = await texts(page, "maxim");
  assert.equal(maxim, "長".repeat(2000));
  assert.match((await texts(page, "maxim-cut"))[0], /^3,000 characters, the first 2,000 shown/);
  const whole = await saved(page, "save-maxim");
  assert.equal(whole.bytes.toString(), long);
  const sample = await saved(page, "download-text");
  assert.equal(sample.name, "dictionary-seed9-n2.txt");
  assert.equal(sample.bytes.toString(), `${long}\n${long}\n`);
  const json = JSON.parse((await saved(page, "download-json")).bytes.toString());
  assert.deepEqual(json, { dictionary: "dictionary.dic", seed: 9, count: 2, start: "Main", maxims: [long, long] });
  await page.close();
});

it("makes the link in the worker, and says when it is longer than links carry", async () => {
  const page = await open();
  // Words that do not compress: the link is far past 8,000 characters.
  const words = Array.from(junkBytes(12000), (b, i) => `w${b.toString(16)}${i}`).join("\n");
  await andUpdate(page, () => paste(page, `#ZopDic 1.00\n*Main\n${words}\n`));
  await page.click("[data-testid=share]");
  const notice = await page.waitForSelector("[data-testid=link-long]:not([hidden])");
  assert.match(await notice.evaluate((e) => e.textContent), /The link is [\d,]+ characters long: .*past 8,000 characters/);
  assert.equal(await page.evaluate(() => location.hash), "", "the link is not in the address bar yet");
  const saved1 = await saved(page, "long-save-utf8");
  assert.equal(saved1.bytes.toString(), `#ZopDic 1.00\n*Main\n${words}\n`);
  // Taken anyway, it is the link to this page.
  await page.click("[data-testid=share]");
  await page.waitForSelector("[data-testid=link-long]:not([hidden])");
  await page.click("[data-testid=long-copy]");
  await page.waitForFunction(() => !document.querySelector("[data-testid=share-link]").hidden);
  const link = await page.$eval("[data-testid=share-link]", (e) => e.value);
  assert.ok(link.length > 8000);
  const again = await open(new URL(link).hash);
  assert.equal(await again.evaluate(() => window.zopPlayground.text()), `#ZopDic 1.00\n*Main\n${words}\n`);
  await again.close();
  await page.close();
});

// axe-core's rules of WCAG 2.2 A and AA, run in the page; its source comes from
// playground/node_modules, as the test's other packages do.
const axeSource = why ? "" : readFileSync(join(import.meta.dirname, "..", "node_modules", "axe-core", "axe.min.js"), "utf8");

for (const [label, width, height, scheme] of [
  ["a desktop, light", 1280, 900, "light"],
  ["a desktop, dark", 1280, 900, "dark"],
  ["a phone, light", 390, 844, "light"],
  ["a phone, dark", 390, 844, "dark"],
]) {
  it(`passes the accessibility check on ${label}`, async () => {
    const page = await open();
    await page.setViewport({ width, height });
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    // Problems, a notice and an opened derivation are on the page as well.
    await typeAtEnd(page, "x $Thnig");
    await page.click("[data-testid=maxim]");
    await page.waitForSelector("[data-testid=trace]");
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => {
      const r = await window.axe.run(document, {
        runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"] },
      });
      return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.length}: ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")})`);
    });
    assert.deepEqual(violations, []);
    await page.close();
  });
}

it("searches the text with Ctrl-F and comments a line with Ctrl-/", async () => {
  const page = await open();
  await typeAtEnd(page, "x $Thnig");
  assert.equal((await texts(page, "diagnostic")).length, 1);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyF");
  await page.keyboard.up("Control");
  const field = await page.waitForSelector(".cm-search input[name=search]");
  await field.type("kakugen.dic");
  await page.keyboard.press("Enter");
  const line = sampleLines.findIndex((l) => l.includes("kakugen.dic")) + 1;
  assert.equal(await activeLine(page, line), String(line));
  await page.keyboard.press("Escape");
  // On the last line, Ctrl-/ makes it a comment, and its problem goes.
  await andUpdate(page, async () => {
    await page.keyboard.down("Control");
    await page.keyboard.press("End");
    await page.keyboard.press("Slash");
    await page.keyboard.up("Control");
  });
  assert.ok((await page.evaluate(() => window.zopPlayground.text())).endsWith("\r\n# x $Thnig"));
  assert.deepEqual(await texts(page, "diagnostic"), []);
  await page.close();
});

it("compares the sample after an edit with the one pinned, marking what changed", async () => {
  const page = await open();
  await setField(page, "count", 4);
  await setField(page, "seed", 3);
  await andUpdate(page, () => paste(page, "#ZopDic 1.00\n*Main\n$A and $B\n*A\na1\na2\n*B\nb\n"));
  const first = await texts(page, "maxim");
  await andUpdate(page, () => page.click("[data-testid=pin]"));
  assert.match((await texts(page, "compared"))[0], /^the same 4 maxims as the pinned sample/);
  // Only the word of B changes: each maxim changes, and says what it was.
  await page.click("[data-testid=editor] .cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  await andUpdate(page, async () => {
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("End");
    await page.keyboard.type("2");
  });
  const after = await texts(page, "maxim");
  assert.deepEqual(after, first.map((m) => m.replace(/ b$/, " b2")));
  assert.match((await texts(page, "compared"))[0], /^4 of 4 maxims differ from the pinned sample/);
  assert.deepEqual(await texts(page, "before"), first.map((m) => `before: ${m}`));
  // Another seed is not compared; unpinned, nothing is.
  await setField(page, "seed", 4);
  assert.match((await texts(page, "compared"))[0], /^pinned with seed 3, count 4: set these/);
  assert.deepEqual(await texts(page, "before"), []);
  await andUpdate(page, () => page.click("[data-testid=pin]"));
  assert.equal(await page.$eval("[data-testid=compared]", (e) => e.hidden), true);
  await page.close();
});

it("completes tag names after $, goes to a tag's line with F12, and lists the tags", async () => {
  const page = await open();
  await andUpdate(page, () => paste(page, "#ZopDic 1.00\n*Main\n$Ani\n+Animal\n猫\n-Food\n寿司\n"));
  // At the end of "$Ani", on line 3: the names offered, and one taken.
  await page.click("[data-testid=editor] .cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("Home");
  await page.keyboard.up("Control");
  for (let i = 0; i < 2; i++) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("End");
  await page.keyboard.type("m");
  const options = await page.waitForSelector(".cm-tooltip-autocomplete li");
  assert.ok(options);
  assert.deepEqual(await page.$$eval(".cm-tooltip-autocomplete li .cm-completionLabel", (es) => es.map((e) => e.textContent)),
                   ["Animal"]);
  // The editor takes no key for the list in the first 75 ms it is shown.
  await new Promise((r) => setTimeout(r, 150));
  await andUpdate(page, () => page.keyboard.press("Enter"));
  assert.equal(await page.evaluate(() => window.zopPlayground.text()), "#ZopDic 1.00\n*Main\n$Animal\n+Animal\n猫\n-Food\n寿司\n");
  // F12 on the reference: the cursor goes to the name of its tag line, line 4.
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("F12");
  assert.equal(await activeLine(page, 4), "4");
  await page.click("#outline-section summary");
  await page.waitForSelector("[data-testid=outline-tag]");
  assert.deepEqual(await texts(page, "outline-tag"),
                   ["*Mainplain, 1 word", "+Animalfixed, 1 word", "-Foodrepeatable, 1 word"]);
  await page.click("[data-testid=outline-tag]:nth-child(3) button");
  assert.equal(await activeLine(page, 6), "6");
  await page.close();
});

it("fixes a misspelt reference with Ctrl-., renames a tag with F2, and says why a rename is refused", async () => {
  const page = await open();
  await andUpdate(page, () => paste(page, "#ZopDic 1.00\n*Main\n$Animal $Anmal\n*Animal\n猫\n*Other\nx\n"));
  const text = () => page.evaluate(() => window.zopPlayground.text());
  const key = async (k) => {
    await page.keyboard.down("Control");
    await page.keyboard.press(k);
    await page.keyboard.up("Control");
  };
  // On "$Anmal", at the end of line 3: its fixes, among them the nearest name.
  await page.click("[data-testid=editor] .cm-content");
  await key("Home");
  for (let i = 0; i < 2; i++) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("End");
  await page.keyboard.press("ArrowLeft");
  await key("Period");
  await page.waitForSelector("[data-testid=fixes]:not([hidden])");
  const titles = await page.$$eval("[data-testid=fixes] button[data-testid^=fix-]", (es) => es.map((e) => e.textContent));
  const nearest = titles.findIndex((t) => /Animal/.test(t));
  assert.ok(nearest >= 0, titles.join("; "));
  await andUpdate(page, () => page.click(`[data-testid=fix-${nearest}]`));
  assert.equal(await text(), "#ZopDic 1.00\n*Main\n$Animal $Animal\n*Animal\n猫\n*Other\nx\n");
  assert.deepEqual((await texts(page, "diagnostic")).filter((d) => /Anmal/.test(d)), []);
  // F2 in the first "$Animal": a name taken is refused, another renames the tag and both references.
  for (const [name, refused] of [["Other", true], ["Beast", false]]) {
    await page.click("[data-testid=editor] .cm-content");
    await key("Home");
    for (let i = 0; i < 2; i++) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("F2");
    const field = await page.waitForSelector("[data-testid=rename-name]");
    await field.type(name);
    if (refused) {
      await page.keyboard.press("Enter");
      const notice = await page.waitForSelector("[data-testid=rename-refused] .title");
      assert.match(await notice.evaluate((e) => e.textContent), /^Not renamed: /);
      await page.click("[data-testid=close-notice]");
    } else {
      await andUpdate(page, () => page.keyboard.press("Enter"));
    }
  }
  assert.equal(await text(), "#ZopDic 1.00\n*Main\n$Beast $Beast\n*Beast\n猫\n*Other\nx\n");
  await page.close();
});

it("opens a Tracery grammar through the import, with its notes", async () => {
  const file = join(scratch, "bot.json");
  await writeFile(file, '{"origin": ["#a b# costs $5"], "a b": ["tea"]}');
  const page = await open();
  await andUpdate(page, async () => (await page.$("[data-testid=open-file]")).uploadFile(file));
  const text = await page.evaluate(() => window.zopPlayground.text());
  assert.match(text, /^#ZopDic 1\.00\n/);
  assert.match(text, /\n-Main\n\$a_b costs ＄5\n-a_b\ntea\n/);
  const notice = await page.waitForSelector("[data-testid=imported]");
  const notes = await notice.evaluate((e) => e.textContent);
  assert.match(notes, /bot\.json:1:\d+: renamed: the symbol 'a b' is the tag a_b/);
  assert.match(notes, /approximated: a literal '\$'/);
  await page.close();
});

// The usage marks beside the text, by line: { line: "count kind" }, as the gutter draws them.
const usageMarks = (page) => page.evaluate(() => {
  const lines = [...document.querySelectorAll(".cm-lineNumbers .cm-gutterElement")]
    .map((e) => [e.getBoundingClientRect().top, e.textContent]);
  const marks = {};
  for (const m of document.querySelectorAll(".cm-usage-gutter [data-testid=use-mark]")) {
    const top = m.parentElement.getBoundingClientRect().top;
    const line = lines.find(([t]) => Math.abs(t - top) < 1)?.[1];
    if (line) marks[line] = `${m.textContent} ${m.dataset.kind}`;
  }
  return marks;
});

it("marks beside the text how often the sample used each word and tag, and lists the words it never used", async () => {
  const dic = "#ZopDic 1.00\n*Main\nhello $Who\nbye $Who $Who\n*Who\nworld\nfriend\n*Dead\nnever\n";
  const file = join(scratch, "usage.dic");
  await writeFile(file, dic);
  const page = await open();
  await setField(page, "seed", 5);
  for (const count of [10, 3]) {
    {
      await setField(page, "count", count);
      await andUpdate(page, () => paste(page, dic));
      // What zopdic sample --usage counts with the same seed and count.
      const usage = JSON.parse(execFileSync(zopdic, ["sample", "--usage", "--seed", "5", "-n", String(count), file],
                                            { encoding: "utf8" }).split("\n")[0]);
      const expected = {};
      for (const w of usage.words) expected[w.line] = `${w.count} word`;
      for (const t of usage.tags) expected[t.line] = `${t.count} ${t.used < t.words ? "tag-part" : "tag"}`;
      expected[9] = "0 unused";
      assert.deepEqual(await usageMarks(page), expected, `count ${count}`);
      assert.match((await texts(page, "usage"))[0], new RegExp(`^1 word that none of the ${count} maxims`));
      assert.deepEqual(await texts(page, "unused-word"), ["line 9never"]);
    }
  }
  await page.click("[data-testid=unused-word] button");
  assert.equal(await activeLine(page, 9), "9");
  // A word typed in a line of its own (after the text's last line end) is marked too.
  await typeAtEnd(page, "\nagain");
  assert.equal((await usageMarks(page))[11], "0 unused");
  await page.close();
});

for (const [label, bytes, code, place] of [
  ["a lead byte without its second byte", [0x61, 0x62, 0x81], "broken-character", "3:3"],
  // The CR alone keeps the file's own bytes for the engine, as the stray byte alone would not.
  ["a byte that is no character, in a file with a CR alone", [0x61, 0x0d, 0x62, 0xa0], "stray-byte", "3:4"],
]) {
  it(`lists ${label} once, as the check judges it, where open found it`, async () => {
    const file = join(scratch, "once.dic");
    await writeFile(file, Buffer.concat([Buffer.from("#ZopDic 1.00\r\n*Main\r\n"), Buffer.from(bytes), Buffer.from("\r\nzz\r\n")]));
    const page = await open();
    await andUpdate(page, async () => (await page.$("[data-testid=open-file]")).uploadFile(file));
    const rows = await page.$$eval(`[data-testid=diagnostic][data-code=${code}]`,
                                   (es) => es.map((e) => `${e.dataset.line}:${e.dataset.column} ${e.className}`));
    assert.deepEqual(rows, [`${place} problem warning`]);
    await page.close();
  });
}

it("shows a maxim larger than the page keeps cut, with its size, and neither copies nor saves the sample", async () => {
  // Ten times ten ... six times over a word of 34 characters: 34,000,000 characters.
  const tags = Array.from({ length: 6 }, (_, i) => `-T${i}\n${`$T${i + 1}`.repeat(10)}`).join("\n");
  const page = await open();
  await setField(page, "count", 1);
  await andUpdate(page, () => paste(page, `#ZopDic 1.00\n*Main\n$T0\n${tags}\n-T6\n${"x".repeat(34)}\n`));
  assert.equal((await texts(page, "maxim"))[0], "x".repeat(2000));
  assert.match((await texts(page, "maxim-cut"))[0],
               /^34,000,000 characters, the first 2,000 shown: the page keeps no maxim of more than 33,554,432 characters whole/);
  assert.deepEqual(await page.$$("[data-testid=save-maxim]"), []);
  assert.deepEqual(await page.$$eval("#sample-actions button:not(#pin)", (bs) => bs.map((b) => b.disabled)), [true, true, true]);
  // The next sample, of maxims kept whole, is saved again.
  await andUpdate(page, () => paste(page, "#ZopDic 1.00\n*Main\nsmall\n"));
  assert.equal((await saved(page, "download-text")).bytes.toString(), "small\n");
  await page.close();
});
