// The browser build in Debian's chromium, headless with software WebGL 2, at phone size and by
// touch, against a static server of build/web. Run by scripts/web-test.sh (./dev test).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const site = process.env.VANTOR_WEB_SITE || path.join(root, "build/web");
const desktop = process.env.VANTOR_EXE || path.join(root, "build/release/apps/vantor/vantor");
// Generous bounds for a loaded shared machine; a test waits for a condition, never a fixed time.
const LOAD_MS = 60000;
const PLAY_MS = 240000;
const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream",
};
let server;
let base;
let browser;

before(async () => {
  server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    // The same page whose packaged content is missing.
    const withoutContent = name.startsWith("/without-content/");
    if (withoutContent) name = name.slice("/without-content".length);
    if (withoutContent && name === "/index.data") {
      response.writeHead(404).end();
      return;
    }
    const file = path.join(site, name === "/" ? "index.html" : name);
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function launch() {
  const args = [
    "--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--ignore-gpu-blocklist", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run",
    `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), "vantor-chromium-"))}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: "/usr/bin/chromium", args, headless: true });
}

// A page of its own origin storage (a fresh browser context), at phone size; `prepare` runs in
// the page before its scripts.
async function openPage(query, context, prepare) {
  const page = await (context || (await browser.createBrowserContext())).newPage();
  await page.setViewport(phone);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(base + query);
  return page;
}

const traceOf = (page) =>
  page.evaluate(() => window.vantorPage.traceLines.map((line) => JSON.parse(line)));

async function waitForTrace(page, predicate, timeout, what) {
  try {
    await page.waitForFunction(
      (source) => {
        const test = new Function("e", `return (${source})(e);`);
        return window.vantorPage.messages.length > 0 ||
          window.vantorPage.traceLines.some((line) => test(JSON.parse(line)));
      },
      { timeout, polling: 200 }, predicate.toString());
  } catch (error) {
    throw new Error(`${what}: not within ${timeout / 1000} s (${error.message})`);
  }
  const messages = await page.evaluate(() => window.vantorPage.messages);
  assert.deepEqual(messages, [], `${what}: the page showed a message`);
  return traceOf(page);
}

// The colour of the screenshot at a point given as fractions of the viewport.
async function pixelAt(page, fx, fy) {
  const png = await page.screenshot({ encoding: "base64" });
  return page.evaluate(async (data, x, y) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const [r, g, b] = context.getImageData(Math.floor(x * image.width), Math.floor(y * image.height), 1, 1).data;
    return { r, g, b };
  }, png, fx, fy);
}

// The start button: a green bar across the lower part of the home panel.
const startButton = { x: 0.5, y: 0.8 };
const consentDone = (e) => e.event === "consentCompleted";

test("the home screen shows its start button at phone size", async () => {
  const page = await openPage("?trace");
  await waitForTrace(page, consentDone, LOAD_MS, "the home screen");
  // The frame after the consent step draws the button active.
  await waitForTrace(page, (e) => e.event === "panelOpened" && e.name === "HomePanel", LOAD_MS, "the home panel");
  await page.waitForFunction(() => window.vantorPage.traceLines.length > 0);
  let colour;
  for (let attempt = 0; attempt < 50; ++attempt) {
    colour = await pixelAt(page, startButton.x, startButton.y);
    if (colour.g > 150 && colour.g > colour.r + 60 && colour.g > colour.b + 40) break;
  }
  assert.ok(colour.g > 150 && colour.g > colour.r + 60 && colour.g > colour.b + 40,
            `the start button's green at the bottom of the page, got ${JSON.stringify(colour)}`);
  fs.mkdirSync(path.join(root, "build/web-test"), { recursive: true });
  await page.screenshot({ path: path.join(root, "build/web-test/home.png") });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a touch taps start and a touch drag reaches the game as a finger's drag", async () => {
  const page = await openPage("?trace");
  await waitForTrace(page, consentDone, LOAD_MS, "the home screen");
  // Touches that reach the game are finger 0, never the mouse (-1).
  const started = async () => (await traceOf(page)).some((e) => e.event === "levelStarted");
  for (let attempt = 0; attempt < 100 && !(await started()); ++attempt)
    await page.touchscreen.tap(phone.width * startButton.x, phone.height * startButton.y);
  await waitForTrace(page, (e) => e.event === "levelStarted", LOAD_MS, "the level start after a tap");
  const x = phone.width / 2;
  const y = phone.height * 0.6;
  await page.touchscreen.touchStart(x, y);
  for (let step = 1; step <= 10; ++step) await page.touchscreen.touchMove(x - step * 12, y);
  await page.touchscreen.touchEnd();
  const trace = await waitForTrace(page, (e) => e.event === "input" && e.kind === "up" && e.pointer === 0,
                                   LOAD_MS, "the end of the drag");
  const drags = trace.filter((e) => e.event === "input" && e.kind === "drag" && e.pointer === 0);
  assert.ok(drags.length >= 3, `the drag's moves arrive (${drags.length})`);
  const moved = drags[0].position[0] - drags[drags.length - 1].position[0];
  // Leftwards by most of 120 CSS pixels, in device pixels.
  assert.ok(moved > 150, `the drag moved left ${moved} device pixels`);
  assert.ok(!trace.some((e) => e.event === "input" && e.pointer === -1), "no mouse pointer");
  // The touches woke the page's sound, and the game's sounds went to it.
  const audio = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext &&
                                          Module.SDL2.audioContext.state);
  assert.equal(audio, "running", "the page's audio runs once it has been touched");
  assert.ok(trace.some((e) => e.event === "soundPlayed"), "the game played sounds");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the autopilot clears two levels with the desktop's events and results", async () => {
  const page = await openPage("?autoplay&levels=2&seed=1&trace");
  const browserTrace = await waitForTrace(
    page, (e) => e.event === "applicationPause" && e.paused, PLAY_MS, "two autoplayed levels");
  await page.close();
  const results = browserTrace.filter((e) => e.event === "levelResulted");
  assert.deepEqual(results.map((e) => [e.level, e.success]), [[0, true], [1, true]]);
  // The same run on the desktop, headless, on a screen of the page's size in device pixels.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vantor-desktop-"));
  const traceFile = path.join(dir, "trace.jsonl");
  execFileSync(desktop, [
    "--headless", "--autoplay", "--levels", "2", "--seed", "1", "--trace", traceFile,
    "--data-dir", path.join(dir, "data"),
    "--size", `${phone.width * phone.deviceScaleFactor}x${phone.height * phone.deviceScaleFactor}`,
  ], { stdio: "ignore" });
  const desktopTrace = fs.readFileSync(traceFile, "utf8").trim().split("\n").map((l) => JSON.parse(l));
  assert.deepEqual(browserTrace, desktopTrace);
});

test("a reload keeps the progress: the next level is set up", async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage("?autoplay&levels=1&seed=1&trace", context);
  await waitForTrace(page, (e) => e.event === "applicationPause" && e.paused, PLAY_MS, "one level");
  // The pause's save has reached IndexedDB.
  await page.waitForFunction(() => window.vantorPage.storageFlushes.includes(true), { timeout: LOAD_MS });
  await page.goto(base + "?trace");
  const trace = await waitForTrace(page, (e) => e.event === "levelCreated", LOAD_MS, "the level after the reload");
  assert.equal(trace.find((e) => e.event === "levelCreated").level, 1);
  await context.close();
});

test("a bad page option is named on the page, not a blank canvas", async () => {
  const page = await openPage("?levels=none");
  await page.waitForFunction(() => window.vantorPage.messages.length > 0, { timeout: LOAD_MS });
  const message = await page.$eval("#message", (box) => box.textContent);
  assert.match(message, /\?levels: expected a whole number/);
  await page.close();
});

// Bad conditions say so on the page: the message names what is wrong, and only a browser
// without storage still plays (in memory).
const conditions = [
  {
    name: "a browser without WebGL 2",
    path: "?trace",
    prepare: () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
      };
    },
    message: /no WebGL 2/,
    plays: false,
  },
  {
    name: "storage that cannot be opened (a private window)",
    path: "?trace",
    prepare: () => Object.defineProperty(window, "indexedDB", { value: undefined }),
    message: /progress will not be kept/,
    plays: true,
  },
  {
    name: "content that fails to load",
    path: "without-content/?trace",
    message: /content could not be loaded/,
    plays: false,
  },
];
for (const condition of conditions) {
  test(`${condition.name} gets a message on the page`, async () => {
    const page = await openPage(condition.path, undefined, condition.prepare);
    await page.waitForFunction(() => window.vantorPage.messages.length > 0, { timeout: LOAD_MS });
    const message = await page.$eval("#message", (box) => box.textContent);
    assert.match(message, condition.message);
    assert.ok(await page.$eval("#message", (box) => getComputedStyle(box).display !== "none"));
    if (condition.plays) {
      await page.waitForFunction(
        () => window.vantorPage.traceLines.some((l) => l.includes('"consentCompleted"')),
        { timeout: LOAD_MS });
    } else {
      assert.equal(await page.evaluate(() => window.vantorPage.traceLines.length), 0);
    }
    await page.close();
  });
}
