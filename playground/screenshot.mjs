// Takes the README's picture of the playground: the built page in headless Chromium at
// 1280x900 (or --width and --height, in the dark colour scheme with --dark), the sample
// dictionary with a fixed seed, the first maxim opened into its derivation and the editor
// at the line of its first word.
//
//   node playground/screenshot.mjs --page DIR --out FILE.png [--width W --height H] [--dark]
import { parseArgs } from "node:util";
import { resolve } from "node:path";
import { serve, launch, missing, openPage } from "./browser.mjs";

const { values } = parseArgs({
  options: {
    page: { type: "string" }, out: { type: "string" }, dark: { type: "boolean", default: false },
    width: { type: "string", default: "1280" }, height: { type: "string", default: "900" },
  },
});
if (!values.page || !values.out) {
  console.error("usage: node screenshot.mjs --page DIR --out FILE.png");
  process.exit(2);
}
const why = await missing();
if (why) {
  console.error(`screenshot: ${why}`);
  process.exit(1);
}
const server = await serve(resolve(values.page));
const chromium = await launch();
try {
  const page = await openPage(chromium.browser, server.url);
  await page.setViewport({ width: Number(values.width), height: Number(values.height) });
  if (values.dark) await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  const updated = async (action) => {
    const seen = await page.evaluate(() => Number(document.body.dataset.updates));
    await action();
    await page.waitForFunction((n) => Number(document.body.dataset.updates) > n, {}, seen);
  };
  for (const [id, value] of [["count", "4"], ["seed", "7"]]) {
    await updated(() => page.$eval(`#${id}`, (e, v) => {
      e.value = v;
      e.dispatchEvent(new Event("change"));
    }, value));
  }
  await page.click("[data-testid=maxim]");
  await page.waitForSelector("[data-testid=trace] .line-link");
  await page.click("[data-testid=trace] > li > ul .ev-word[data-tag=Main] .line-link");
  await page.evaluate(() => document.activeElement.blur());
  await page.screenshot({ path: resolve(values.out) });
} finally {
  await chromium.close();
  await server.close();
}
