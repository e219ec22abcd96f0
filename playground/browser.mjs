// What the browser tests and the screenshot share: a static server for the built page on
// 127.0.0.1 (an ephemeral port, closed by the caller), and headless Chromium through
// puppeteer-core, with a profile of its own and nothing that calls out.
import { createServer } from "node:http";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".dic": "application/octet-stream",
  ".txt": "text/plain; charset=utf-8",
};

// Serves the files under root; resolves to { url, close }.
export function serve(root) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = normalize(join(root, path.endsWith("/") ? `${path}index.html` : path));
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}

export const chromiumPath = process.env.ZOP_CHROMIUM || "/usr/bin/chromium";

// Why the browser cannot be started here, or null when it can.
export async function missing() {
  if (!existsSync(chromiumPath)) return `chromium (${chromiumPath}) is not installed`;
  try {
    await import("puppeteer-core");
  } catch {
    return "puppeteer-core is not installed (run npm ci in playground/)";
  }
  return null;
}

// Resolves to { browser, close }.
export async function launch() {
  const { default: puppeteer } = await import("puppeteer-core");
  const profile = await mkdtemp(join(tmpdir(), "zop-playground-"));
  const args = [
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-gpu", `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: true, args });
  return {
    browser,
    close: async () => {
      await browser.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// Opens url in a new page, in a browser context of its own (so that what one page keeps
// in the browser's storage no other page sees), and waits until the page has made its
// first update; every request the page makes is pushed to requests. Closing the page
// closes its context.
export async function openPage(browser, url, requests = []) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once("close", () => { context.close().catch(() => {}); });
  page.on("request", (r) => requests.push(r.url()));
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready, { timeout: 30000 });
  const ready = await page.evaluate(() => document.body.dataset.ready);
  if (ready !== "1") {
    const notice = await page.$eval("#notice", (n) => n.textContent);
    throw new Error(`the page did not start: ${notice} ${errors.join("; ")}`);
  }
  return page;
}
