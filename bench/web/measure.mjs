// Figures of the browser build, measured in one run on this machine (README, "The game in a
// browser"): the page's transfer size gzip-compressed as a static server sends it, navigation to
// the game's first frame in headless chromium, the draw time of a level's frames against the
// desktop's, and the autopilot's game seconds per wall second against the desktop headless run.
// Usage: node bench/web/measure.mjs (after ./dev web's build and the release build).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { createRequire } from "node:module";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const require = createRequire(path.join(root, "tests/web/package.json"));
const puppeteer = require("puppeteer-core");
const site = process.env.VANTOR_WEB_SITE || path.join(root, "build/web");
const desktop = path.join(root, "build/release/apps/vantor/vantor");

const sizes = {};
for (const name of fs.readdirSync(site))
  sizes[name] = zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
const transfer = Object.values(sizes).reduce((a, b) => a + b, 0);

const server = http.createServer((request, response) => {
  const name = new URL(request.url, "http://x").pathname;
  const file = path.join(site, name === "/" ? "index.html" : name);
  if (!fs.existsSync(file)) return response.writeHead(404).end();
  const type = { ".wasm": "application/wasm", ".html": "text/html", ".js": "text/javascript" };
  response.writeHead(200, { "Content-Type": type[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}/`;
const args = ["--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
  "--ignore-gpu-blocklist", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--no-first-run", `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), "vantor-m-"))}`];
if (process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", args, headless: true });

// The page at 270x480 CSS pixels and a ratio of 2 draws 540x960, the desktop benchmark's size.
async function run(query, viewport) {
  const page = await (await browser.createBrowserContext()).newPage();
  await page.setViewport(viewport);
  let drawLine = "";
  page.on("console", (m) => { if (m.text().includes("Drew ")) drawLine = m.text(); });
  const start = Date.now();
  await page.goto(base + query);
  await page.waitForFunction(() => window.vantorPage.traceLines.some((l) => l.includes('"applicationPause"')),
                             { timeout: 600000, polling: 100 });
  const figures = await page.evaluate(() => ({
    firstFrameMs: window.vantorPage.firstTraceAt,
    playMs: window.vantorPage.lastTraceAt - window.vantorPage.firstTraceAt,
    gameSeconds: JSON.parse(window.vantorPage.traceLines[window.vantorPage.traceLines.length - 1]).time,
  }));
  await page.close();
  return { ...figures, wallMs: Date.now() - start, drawLine };
}

const levels = 4;
const web = await run(`?autoplay&levels=${levels}&seed=1&trace`,
                      { width: 270, height: 480, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
await browser.close();
server.close();

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vantor-m-desktop-"));
const t0 = process.hrtime.bigint();
execFileSync(desktop, ["--headless", "--autoplay", "--levels", String(levels), "--seed", "1",
  "--size", "540x960", "--data-dir", path.join(dir, "data")], { stdio: "ignore" });
const desktopSeconds = Number(process.hrtime.bigint() - t0) / 1e9;

const webRate = web.gameSeconds / (web.playMs / 1000);
const desktopRate = web.gameSeconds / desktopSeconds;
console.log(JSON.stringify({
  transferBytesGzip: transfer, files: sizes,
  navigationToFirstFrameMs: Math.round(web.firstFrameMs),
  browserDraw: web.drawLine,
  gameSecondsPerWallSecond: { browser: Math.round(webRate), desktopHeadless: Math.round(desktopRate),
                              desktopOverBrowser: +(desktopRate / webRate).toFixed(2) },
}, null, 2));
