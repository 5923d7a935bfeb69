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
  // The rider moved sideways: an input line carries the rider's shift as the event arrives,
  // before the frame hands it on, so the drag's own down shows the shift before it and a tap
  // after its end the shift it left. A drag to the left raises the shift (the movement handler
  // takes the swipe's x off it).
  const down = trace.findLast((e) => e.event === "input" && e.kind === "down" && e.pointer === 0 &&
                                     e.frame <= drags[0].frame);
  const lines = trace.length;
  await page.touchscreen.tap(x, y);
  await page.waitForFunction(
    (n) => window.vantorPage.traceLines.slice(n).some((l) => l.includes('"kind":"down"')),
    { timeout: LOAD_MS, polling: 100 }, lines);
  const after = (await traceOf(page)).slice(lines).find((e) => e.event === "input" && e.kind === "down");
  assert.equal(typeof down?.lateral, "number", `the drag's start carries the rider's shift: ${JSON.stringify(down)}`);
  assert.equal(typeof after.lateral, "number", `the next touch carries the rider's shift: ${JSON.stringify(after)}`);
  assert.ok(after.lateral - down.lateral > 0.5,
            `the rider moved left with the drag: shift ${down.lateral} before it, ${after.lateral} after`);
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

// A local analytics endpoint for the page, at another origin than the page's: it answers the
// browser's preflight, records every batch with the status it got, and answers from `script`,
// then 200.
async function analyticsServer(script) {
  const batches = [];
  const waiters = [];
  const cors = {
    "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Methods": "POST",
    "Access-Control-Allow-Headers": "Content-Type", "Access-Control-Expose-Headers": "Retry-After",
  };
  const endpoint = http.createServer((request, response) => {
    if (request.method === "OPTIONS") {
      response.writeHead(204, cors).end();
      return;
    }
    let body = "";
    request.on("data", (chunk) => { body += chunk; });
    request.on("end", () => {
      const status = script.length > 0 ? script.shift() : 200;
      batches.push({ status, request: JSON.parse(body) });
      response.writeHead(status, { ...cors, "Content-Type": "application/json" })
        .end(JSON.stringify({ code: status }));
      for (const waiter of waiters.splice(0)) waiter();
    });
  });
  await new Promise((resolve) => endpoint.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${endpoint.address().port}/2/httpapi`,
    batches,
    // The events of the batches answered 200, in arrival order.
    accepted: () => batches.filter((b) => b.status === 200).flatMap((b) => b.request.events),
    // Resolves once `predicate` holds, checked as each batch arrives.
    async until(predicate, timeout, what) {
      const deadline = Date.now() + timeout;
      while (!predicate()) {
        if (Date.now() > deadline) throw new Error(`${what}: not within ${timeout / 1000} s`);
        await new Promise((resolve) => {
          waiters.push(resolve);
          setTimeout(resolve, Math.max(0, deadline - Date.now()) + 1);
        });
      }
    },
    close: () => endpoint.close(),
  };
}

test("analytics sent to a local server arrive, once each, also across a retry", async () => {
  // The first batch gets a server error: the client sends it again after its back-off.
  const endpoint = await analyticsServer([500]);
  const key = "browser-run-key-8c41f0";
  const page = await openPage(`?autoplay&levels=2&seed=1&trace&analytics-key=${key}` +
                              `&analytics-endpoint=${encodeURIComponent(endpoint.url)}`);
  const logLines = [];
  page.on("console", (message) => logLines.push(message.text()));
  const trace = await waitForTrace(
    page, (e) => e.event === "applicationPause" && e.paused, PLAY_MS, "two autoplayed levels");
  const logged = trace.filter((e) => e.event === "analytics");
  assert.ok(logged.length >= 11, `the run logged its events (${logged.length})`);
  await endpoint.until(() => endpoint.accepted().length >= logged.length, LOAD_MS,
                       "every logged event taken");
  // The run is over once the last flush has no request left.
  await page.waitForFunction(() => window.vantorPage.traceLines.length > 0 &&
                                   (!Module.vantorFetches || Module.vantorFetches.open.size === 0),
                             { timeout: LOAD_MS });
  const accepted = endpoint.accepted();
  const ids = accepted.map((e) => e.insert_id);
  assert.equal(new Set(ids).size, ids.length, "no event was taken twice");
  const byId = [...accepted].sort((a, b) => a.event_id - b.event_id);
  assert.deepEqual(byId.map((e) => [e.event_type, e.event_properties]),
                   logged.map((e) => [e.type, e.properties]), "the events the game logged, each once");
  const [refused, ...answered] = endpoint.batches;
  assert.equal(refused.status, 500);
  for (const event of refused.request.events)
    assert.equal(ids.filter((id) => id === event.insert_id).length, 1, `${event.insert_id} sent again, once`);
  assert.ok(answered.every((b) => b.status === 200));
  for (const batch of endpoint.batches) assert.equal(batch.request.api_key, key);
  for (const e of accepted) {
    assert.equal(e.session_id, accepted[0].session_id);
    assert.equal(e.device_id, accepted[0].device_id);
  }
  assert.ok(!trace.some((e) => JSON.stringify(e).includes(key)), "the key is in no trace line");
  assert.ok(!logLines.some((line) => line.includes(key)), "the key is in no log line");
  assert.deepEqual(page.errors, []);
  await page.close();
  endpoint.close();
});

// Draws of the game's WebGL context, with the size of the buffer each drew into.
const countDraws = () => {
  window.vantorDraws = { count: 0, width: 0, height: 0 };
  for (const name of ["drawElements", "drawArrays", "drawElementsInstanced", "drawArraysInstanced"]) {
    const draw = WebGL2RenderingContext.prototype[name];
    WebGL2RenderingContext.prototype[name] = function (...args) {
      Object.assign(window.vantorDraws, {
        count: window.vantorDraws.count + 1, width: this.drawingBufferWidth, height: this.drawingBufferHeight,
      });
      return draw.apply(this, args);
    };
  }
};

test("a rotation and a resize: the canvas follows the viewport at the pixel ratio and the game draws on", async () => {
  const page = await openPage("?trace", undefined, countDraws);
  await waitForTrace(page, consentDone, LOAD_MS, "the home screen");
  const landscape = { ...phone, width: phone.height, height: phone.width, isLandscape: true };
  const tablet = { ...phone, width: 600, height: 960, deviceScaleFactor: 3 };
  for (const viewport of [landscape, phone, tablet]) {
    const what = `${viewport.width}x${viewport.height} at ${viewport.deviceScaleFactor}`;
    await page.setViewport(viewport);
    const width = viewport.width * viewport.deviceScaleFactor;
    const height = viewport.height * viewport.deviceScaleFactor;
    const before = await page.evaluate(() => window.vantorDraws.count);
    try {
      await page.waitForFunction((w, h, n) => {
        const canvas = document.getElementById("canvas");
        const box = canvas.getBoundingClientRect();
        const draws = window.vantorDraws;
        return canvas.width === w && canvas.height === h && box.width === innerWidth &&
          box.height === innerHeight && draws.count > n && draws.width === w && draws.height === h;
      }, { timeout: LOAD_MS, polling: 100 }, width, height, before);
    } catch (error) {
      const state = await page.evaluate(() => ({
        canvas: [document.getElementById("canvas").width, document.getElementById("canvas").height],
        draws: window.vantorDraws, inner: [innerWidth, innerHeight], ratio: devicePixelRatio,
      }));
      throw new Error(`${what}: the canvas and the drawing did not follow: ${JSON.stringify(state)}`);
    }
    // A touch lands where the new layout puts it, in the new size's device pixels.
    const count = await page.evaluate(() => window.vantorPage.traceLines.length);
    await page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
    await page.waitForFunction(
      (n) => window.vantorPage.traceLines.slice(n).some((l) => l.includes('"kind":"up"')),
      { timeout: LOAD_MS, polling: 100 }, count);
    const tap = (await traceOf(page)).slice(count).find((e) => e.event === "input" && e.kind === "down");
    assert.ok(tap, `${what}: the tap arrived`);
    assert.ok(Math.abs(tap.position[0] - width / 2) <= 1 && Math.abs(tap.position[1] - height / 2) <= 1,
              `${what}: the tap at the centre is at ${tap.position}, not ${[width / 2, height / 2]}`);
  }
  assert.deepEqual(await page.evaluate(() => window.vantorPage.messages), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("past the hand-made levels the page plays the levels its workers made", async () => {
  const page = await openPage("?autoplay&levels=22&seed=1&trace");
  const trace = await waitForTrace(
    page, (e) => e.event === "applicationPause" && e.paused, PLAY_MS, "twenty-two autoplayed levels");
  await page.close();
  const results = trace.filter((e) => e.event === "levelResulted").slice(-2);
  assert.deepEqual(results.map((e) => [e.level, e.success]), [[20, true], [21, true]]);
  const scenes = trace.filter((e) => e.event === "sceneLoaded").map((e) => e.scene);
  assert.ok(scenes.includes("Level_21") && scenes.includes("Level_22"), `generated scenes: ${scenes}`);
  assert.deepEqual(page.errors, []);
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
