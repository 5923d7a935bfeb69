// Figures of the browser build against the desktop build, measured in one session on this
// machine (README, "The game in a browser"), each the median of a few runs that alternate
// between the two builds so that the machine's drift moves both alike:
// - the page's transfer size, gzip-compressed as a static server sends it;
// - navigation to the game's first frame in headless chromium;
// - the autopilot's game seconds per wall second: the page's play (first to last trace line)
//   against the desktop headless run's whole process, and the simulation alone on both sides
//   (the wall time spent in GameSession::Step, which both builds log), with the page's drawing
//   apart (a virtual-clock page draws the last frame of each 40 ms slice);
// - one frame of a level at 540x960 with 4 samples a pixel, drawn to its end (glFinish) again and
//   again: the page's canvas (`?time-draws=N&at=S`) against the desktop's off-screen picture with
//   Mesa (`--capture --at S --time-draws N`), the same moment of the same run; the page drawn by
//   Mesa too (chromium's ANGLE over the system's GL), and by the browser tests' SwiftShader.
// Usage: node bench/web/measure.mjs [--levels N] [--runs N] [--at SECONDS] [--draws N] [--no-frame]
// (after ./scripts/web-build.sh and the release build). Prints one JSON object.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { createRequire } from "node:module";
import { parseArgs } from "node:util";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const require = createRequire(path.join(root, "tests/web/package.json"));
const puppeteer = require("puppeteer-core");
const site = process.env.VANTOR_WEB_SITE || path.join(root, "build/web");
const desktop = process.env.VANTOR_DESKTOP || path.join(root, "build/release/apps/vantor/vantor");
const { values: opt } = parseArgs({
  options: { levels: { type: "string", default: "8" }, runs: { type: "string", default: "3" },
             at: { type: "string", default: "12" }, draws: { type: "string", default: "60" },
             "no-frame": { type: "boolean", default: false } },
});
const levels = Number(opt.levels), runs = Number(opt.runs);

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
// `gl`: chromium's GL backend. SwiftShader is what the browser tests use; ANGLE over the system's
// GL draws with Mesa's llvmpipe, the rasterizer of the desktop's off-screen picture, so the
// level frame compares the page's own cost and not two software rasterizers.
async function launch(gl) {
  const args = ["--headless=new", ...gl,
    "--ignore-gpu-blocklist", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run", `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), "vantor-m-"))}`];
  if (process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: "/usr/bin/chromium", args, headless: true });
}
const swiftShader = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
const browser = await launch(swiftShader);
const mesaBrowser = opt["no-frame"] ? null : await launch(["--use-gl=angle", "--use-angle=gl-egl"]);

// What both builds log at the end of a run (GameSession::Finish, the draw timings).
function parseLog(text) {
  const out = {};
  let m = text.match(/Stepped (\d+) frames, ([\d.]+) s of game time, in ([\d.]+) ms/);
  if (m) Object.assign(out, { frames: +m[1], gameSeconds: +m[2], steppingMs: +m[3] });
  m = text.match(/Drew (\d+) frames at (\d+x\d+), ([\d.]+) ms each/);
  if (m) Object.assign(out, { draws: +m[1], drawMs: +m[3], drawSize: m[2] });
  m = text.match(/Drew the frame at ([\d.]+) s (\d+) times at (\d+x\d+): ([\d.]+) ms each \(median\), (\d+) draw calls/);
  if (m) Object.assign(out, { timedAt: +m[1], timedSize: m[3], timedDrawMs: +m[4], drawCalls: +m[5] });
  return out;
}

// The page at 270x480 CSS pixels and a ratio of 2 draws 540x960, the desktop's size; a new
// browser context each time, so the save starts empty as the desktop's fresh data folder does.
async function page(query, on = browser) {
  const context = await on.createBrowserContext();
  const tab = await context.newPage();
  await tab.setViewport({ width: 270, height: 480, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  let log = "";
  tab.on("console", (m) => { if (!m.text().startsWith("{")) log += m.text() + "\n"; });
  const start = Date.now();
  await tab.goto(base + query);
  // The run's last lines: the stepping time (GameSession::Finish), then the page's draws.
  while (!/The run ended[^]*Drew \d+ frames/.test(log)) {
    if (Date.now() - start > 600000) throw new Error(`the page never ended: ${log}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const figures = await tab.evaluate(() => ({
    firstFrameMs: window.vantorPage.firstTraceAt,
    playMs: window.vantorPage.lastTraceAt - window.vantorPage.firstTraceAt,
    traceGameSeconds: window.vantorPage.traceLines.length
      ? JSON.parse(window.vantorPage.traceLines[window.vantorPage.traceLines.length - 1]).time : 0,
  }));
  await context.close();
  return { ...figures, wallMs: Date.now() - start, ...parseLog(log) };
}

// The desktop logs to standard output and error alike: read both.
function desktopLogged(extra) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vantor-m-desktop-"));
  const t0 = process.hrtime.bigint();
  const out = fs.openSync(path.join(dir, "log"), "w");
  execFileSync(desktop, [...extra, "--autoplay", "--seed", "1", "--size", "540x960",
    "--data-dir", dir], { stdio: ["ignore", out, out] });
  const wallMs = Number(process.hrtime.bigint() - t0) / 1e6;
  fs.closeSync(out);
  const figures = { wallMs, ...parseLog(fs.readFileSync(path.join(dir, "log"), "utf8")) };
  fs.rmSync(dir, { recursive: true, force: true });
  return figures;
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const web = [], host = [], webFrame = [], mesaFrame = [], hostFrame = [];
for (let i = 0; i < runs; ++i) {
  web.push(await page(`?autoplay&levels=${levels}&seed=1&trace`));
  host.push(desktopLogged(["--headless", "--levels", String(levels)]));
  if (opt["no-frame"]) continue;
  const timed = `?autoplay&seed=1&time-draws=${opt.draws}&at=${opt.at}`;
  webFrame.push(await page(timed));
  mesaFrame.push(await page(timed, mesaBrowser));
  hostFrame.push(desktopLogged(["--capture", path.join(os.tmpdir(), "vantor-m-frame.png"), "--at", opt.at,
                                "--time-draws", opt.draws]));
}
await browser.close();
await mesaBrowser?.close();
server.close();

const gameSeconds = host[0].gameSeconds;
if (web.some((r) => Math.abs((r.gameSeconds ?? r.traceGameSeconds) - gameSeconds) > 0.05))
  throw new Error(`the builds played different games: ${web.map((r) => r.gameSeconds)} vs ${gameSeconds}`);
const rate = (ms) => Math.round(gameSeconds / (ms / 1000));
const webPlay = median(web.map((r) => r.playMs)), hostWall = median(host.map((r) => r.wallMs));
const webStep = median(web.map((r) => r.steppingMs)), hostStep = median(host.map((r) => r.steppingMs));
const webDraw = median(web.map((r) => r.draws * r.drawMs));
const frameMs = (list) => (opt["no-frame"] ? 0 : median(list.map((r) => r.timedDrawMs)));
const webFrameMs = frameMs(webFrame), mesaFrameMs = frameMs(mesaFrame), hostFrameMs = frameMs(hostFrame);
console.log(JSON.stringify({
  runs, levels, gameSeconds,
  transferBytesGzip: transfer, files: sizes,
  navigationToFirstFrameMs: Math.round(median(web.map((r) => r.firstFrameMs))),
  gameSecondsPerWallSecond: {
    browserPlay: rate(webPlay), desktopHeadlessProcess: rate(hostWall),
    desktopOverBrowser: +(webPlay / hostWall).toFixed(2),
  },
  simulationOnly: {
    browserSteppingMs: Math.round(webStep), desktopSteppingMs: Math.round(hostStep),
    browserGameSecondsPerSecond: rate(webStep), desktopGameSecondsPerSecond: rate(hostStep),
    desktopOverBrowser: +(webStep / hostStep).toFixed(2),
  },
  browserDrawing: {
    frames: median(web.map((r) => r.draws)), msEach: median(web.map((r) => r.drawMs)),
    ms: Math.round(webDraw), shareOfPlay: +(webDraw / webPlay).toFixed(3),
    otherMs: Math.round(webPlay - webStep - webDraw),
  },
  levelFrame: opt["no-frame"] ? null : {
    at: hostFrame[0].timedAt, size: hostFrame[0].timedSize, draws: Number(opt.draws),
    desktopOffscreenMs: hostFrameMs,
    // The same rasterizer on both sides: what the page adds to a frame.
    browserMesaMs: mesaFrameMs, browserOverDesktop: +(mesaFrameMs / hostFrameMs).toFixed(2),
    // The browser tests' SwiftShader: a slower rasterizer, not a slower page.
    browserSwiftShaderMs: webFrameMs, swiftShaderOverDesktop: +(webFrameMs / hostFrameMs).toFixed(2),
    browserSize: webFrame[0].timedSize,
    drawCalls: { browser: webFrame[0].drawCalls, browserMesa: mesaFrame[0].drawCalls, desktop: hostFrame[0].drawCalls },
  },
}, null, 2));
