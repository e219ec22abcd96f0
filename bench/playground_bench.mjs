// The playground's budgets, measured in headless Chromium: for each case the longest
// main-thread task (PerformanceObserver's long tasks, over 50 ms; "none" where there was
// none), and for typing the time from the last keystroke to the problems it gives, less
// the page's pause. Prints one line per case, and "over budget" where it is.
//
//   node bench/playground_bench.mjs PAGE_DIR [CASE...]
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { serve, launch, openPage } from "../playground/browser.mjs";

const root = resolve(process.argv[2] ?? "build-wasm/playground");
const only = process.argv.slice(3);
const budget = 50;  // ms a main-thread task may take

// A dictionary of UTF-8 text of about size bytes, tags of Japanese words each reached from
// Main; with warnings, as many references to undeclared tags among its words.
function dictionary(size, warnings = 0) {
  const lines = ["#ZopDic 1.00", "*Main"];
  const tags = [];
  let bytes = 0;
  for (let i = 0; bytes < size; i++) {
    const tag = [`*T${i}`, `猫が${i}回鳴いた`, `犬は${i}度吠える`, `鳥の歌 その${i}`];
    if (i < warnings) tag.push(`$Missing${i}`);
    tags.push(...tag);
    lines.push(`$T${i}の話`);
    bytes += Buffer.byteLength(tag.join("\n")) + 12;
  }
  return Buffer.from([...lines, ...tags, ""].join("\n"));
}

function junk(n, zeros = false) {
  const b = Buffer.alloc(n);
  let x = 12345;
  for (let i = 0; i < n; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    b[i] = zeros && i % 3 === 0 ? 0 : x >>> 24;
  }
  return b;
}

const MB = 1_000_000;
const opens = [
  ["open 1 MB", "d1.txt", () => dictionary(MB)],
  ["open 4 MB", "d4.txt", () => dictionary(4 * MB)],
  ["open 10 MB", "d10.txt", () => dictionary(10 * MB)],
  ["open 1 MB with 3,005 warnings", "w.txt", () => dictionary(MB, 3005)],
  ["open a 375 KB image", "image.png", () => Buffer.concat([Buffer.from("\x89PNG\r\n\x1a\n", "latin1"), junk(375000, true)])],
  ["open 2 MB of random bytes", "random.bin", () => junk(2 * MB)],
];

const server = await serve(root);
const chromium = await launch();
const scratch = await mkdtemp(join(tmpdir(), "zop-playground-bench-"));

async function watch(page) {
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((l) => window.longTasks.push(...l.getEntries().map((e) => e.duration)))
      .observe({ type: "longtask" });
  });
}

async function longest(page) {
  const tasks = await page.evaluate(() => window.longTasks.splice(0));
  return tasks.length ? Math.round(Math.max(...tasks)) : 0;
}

function report(label, ms, extra = "") {
  const shown = ms ? `${ms} ms` : "none";
  console.log(`${label}: longest task ${shown}${extra}${ms > budget ? "  (over budget)" : ""}`);
}

const updates = (page) => page.evaluate(() => Number(document.body.dataset.updates));
async function nextUpdate(page, seen, timeout = 120000) {
  await page.waitForFunction((n) => Number(document.body.dataset.updates) > n, { timeout }, seen);
}

// Opens the file, accepting the page's ask where it asks; resolves once the page has
// shown what the engine says of it.
async function openFile(page, file) {
  const seen = await updates(page);
  await (await page.$("[data-testid=open-file]")).uploadFile(file);
  await page.waitForFunction((n) => Number(document.body.dataset.updates) > n
    || document.querySelector("[data-testid=open-anyway]"), { timeout: 120000 }, seen);
  if (await page.$("[data-testid=open-anyway]")) await page.click("[data-testid=open-anyway]");
  await nextUpdate(page, seen);
}

async function newPage() {
  const page = await openPage(chromium.browser, server.url);
  await page.setViewport({ width: 1280, height: 900 });
  return page;
}

const wanted = (label) => only.length === 0 || only.some((o) => label.includes(o));

try {
  for (const [label, name, make] of opens) {
    if (!wanted(label)) continue;
    const file = join(scratch, name);
    await writeFile(file, make());
    const page = await newPage();
    await watch(page);
    await openFile(page, file);
    await new Promise((r) => setTimeout(r, 500));
    const rows = await page.$$eval("[data-testid=diagnostic]", (es) => es.length);
    report(label, await longest(page), `, ${rows} rows drawn`);
    // A pause after an edit: the problems drawn again.
    if (/warnings|random|image/.test(label)) {
      const seen = await updates(page);
      await page.click("[data-testid=editor] .cm-content");
      await page.keyboard.type("x");
      await nextUpdate(page, seen);
      await new Promise((r) => setTimeout(r, 300));
      report(`${label}, a keystroke and its pause`, await longest(page));
    }
    await page.close();
  }

  for (const size of [1, 4, 10]) {
    const label = `typing into ${size} MB`;
    if (!wanted(label) && !wanted(`share ${size} MB`) && !wanted(`paste ${size} MB`)) continue;
    const file = join(scratch, `type${size}.txt`);
    const text = dictionary(size * MB);
    await writeFile(file, text);
    const page = await newPage();
    await openFile(page, file);
    if (wanted(label)) {
      await page.click("[data-testid=editor] .cm-content");
      await page.keyboard.down("Control");
      await page.keyboard.press("End");
      await page.keyboard.up("Control");
      await new Promise((r) => setTimeout(r, 500));
      await watch(page);
      await page.evaluate(() => {
        window.shown = 0;
        document.addEventListener("keydown", () => { window.lastKey = performance.now(); }, true);
        new MutationObserver(() => {
          if (!window.shown && document.querySelector("#problems").textContent.includes("$Typoxyz")) {
            window.shown = performance.now();
          }
        }).observe(document.querySelector("#problems"), { childList: true, subtree: true, characterData: true });
      });
      // Seven keys each after the page has looked at the text, then three faster than the pause.
      for (const [i, key] of [..."x $Typoxyz"].entries()) {
        await page.keyboard.type(key);
        await new Promise((r) => setTimeout(r, i < 7 ? 400 : 80));
      }
      await page.waitForFunction(() => window.shown, { timeout: 60000 });
      await new Promise((r) => setTimeout(r, 1000));
      const latency = await page.evaluate(() => window.shown - window.lastKey - window.zopPlayground.pause);
      report(label, await longest(page), `, problems ${Math.round(latency)} ms after the pause`);
    }
    if (wanted(`share ${size} MB`)) {
      await watch(page);
      await page.click("[data-testid=share]");
      // A link longer than links carry is offered with files first: it is then taken.
      await page.waitForFunction(() => !document.querySelector("[data-testid=share-link]").hidden
        || document.querySelector("[data-testid=long-copy]"), { timeout: 60000 });
      await new Promise((r) => setTimeout(r, 300));
      report(`share ${size} MB`, await longest(page));
      if (await page.$("[data-testid=long-copy]")) {
        await page.click("[data-testid=long-copy]");
        await page.waitForFunction(() => !document.querySelector("[data-testid=share-link]").hidden, { timeout: 60000 });
        const length = await page.$eval("[data-testid=share-link]", (e) => e.value.length);
        await new Promise((r) => setTimeout(r, 300));
        report(`share ${size} MB, the long link taken anyway`, await longest(page), `, ${length} characters`);
      }
    }
    if (wanted(`paste ${size} MB`)) {
      // The text is handed to the page first: what the page then does with it is timed.
      await page.evaluate((t) => { window.pasted = t; }, text.toString().replaceAll("猫", "狐"));
      const seen = await updates(page);
      await page.click("[data-testid=editor] .cm-content");
      await page.keyboard.down("Control");
      await page.keyboard.press("KeyA");
      await page.keyboard.up("Control");
      await new Promise((r) => setTimeout(r, 300));
      await watch(page);
      await page.evaluate(() => {
        const data = new DataTransfer();
        data.setData("text/plain", window.pasted);
        document.querySelector("[data-testid=editor] .cm-content").dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      });
      await nextUpdate(page, seen);
      report(`paste ${size} MB`, await longest(page));
    }
    await page.close();
  }

  if (wanted("maxims")) {
    // Ten maxims of 1 MB each: the sample drawn, then a click that opens one.
    const page = await newPage();
    const seen = await updates(page);
    await watch(page);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", `#ZopDic 1.00\n*Main\n${"$A".repeat(1000)}\n-A\n${"長".repeat(1000)}\n`);
      const c = document.querySelector("[data-testid=editor] .cm-content");
      c.focus();
      c.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await nextUpdate(page, seen);
    report("maxims of 1 MB ×10, shown", await longest(page));
    await page.click("[data-testid=maxim]");
    await new Promise((r) => setTimeout(r, 500));
    report("maxims of 1 MB ×10, one opened", await longest(page));
    await page.close();
  }
} finally {
  await chromium.close();
  await server.close();
  await rm(scratch, { recursive: true, force: true });
}
