// The page in headless Chromium, as a phone player meets it: a phone-sized touch screen, the
// splash, the main menu, the character and level selection, an interstitial closed, level 1 with
// Nana walked by a drag on the joystick; then a reload keeps the stored progress. Screenshots
// go to OUT_DIR and are checked for a drawn picture (not a blank or single-colour canvas).
//
//   node page_test.mjs PAGE_DIR OUT_DIR      (NODE_PATH must reach playwright-core)
// Chromium is Debian's, found on PATH (or $CHROMIUM); nothing is downloaded.
import { createServer } from "node:http";
import { readFile, mkdir, writeFile } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import os from "node:os";
import fs from "node:fs";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const [pageArg, outDir] = process.argv.slice(2);
if (!pageArg || !outDir) {
  console.error("usage: node page_test.mjs PAGE_DIR OUT_DIR");
  process.exit(2);
}
const pageDir = path.resolve(pageArg);
await mkdir(outDir, { recursive: true });

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
const server = createServer(async (req, res) => {
  const name = path.normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
  const file = path.join(pageDir, name === "/" ? "index.html" : name);
  if (!file.startsWith(path.resolve(pageDir))) { res.writeHead(403).end(); return; }
  try {
    const body = await readFile(file);
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" }).end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const address = `http://127.0.0.1:${server.address().port}/`;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try { return execFileSync("which", [name]).toString().trim(); } catch {}
  }
  throw new Error("no chromium on PATH (Debian: apt-get install chromium)");
}

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log("ok   " + what); } else { failed++; console.log("FAIL " + what); }
}

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "nanaday-chromium-"));
const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
const context = await chromium.launchPersistentContext(userDataDir, {
  executablePath: findChromium(), headless: true, args,
  viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  userAgent: "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36",
});
const errors = [];
const page = context.pages()[0] || (await context.newPage());
page.on("pageerror", (e) => errors.push(String(e)));
page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
page.on("requestfailed", (r) => errors.push("request failed: " + r.url()));
page.on("response", (r) => { if (r.status() >= 400 && !r.url().endsWith("/favicon.ico")) errors.push(`${r.status()} ${r.url()}`); });

const game = (fn, arg) => page.evaluate(fn, arg);
const scene = () => game(() => window.nanadayModule?.nanaday?.scene?.() ?? "");
async function until(what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await test()) return true;
    await page.waitForTimeout(100);
  }
  return false;
}
async function tapRect(r) {
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
}
// Taps an interface object where a player can reach it (the part nothing covers).
async function tap(pathName, seconds = 8) {
  let p = null;
  await until(pathName, async () => !!(p = await game((n) => window.nanadayModule.nanaday.tapPoint(n), pathName)), seconds);
  check(!!p, `${pathName} can be tapped`);
  if (p) await page.touchscreen.tap(p[0], p[1]);
}
async function overlay(name, seconds) {
  let r = null;
  await until(name, async () => (r = await game((n) => window.nanadayModule.nanaday.overlayButton(n), name)), seconds);
  return r;
}
// A picture: many distinct colours, not a blank canvas.
async function shot(name) {
  const file = path.join(outDir, name + ".png");
  const png = await page.screenshot({ path: file });
  const colours = await game(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width; c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 97) seen.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
    return seen.size;
  }, png.toString("base64"));
  check(colours > 12, `${name}: a drawn picture (${colours} colour groups) in ${file}`);
}

const t0 = Date.now();
await page.goto(address);
const firstFrame = await until("first frame", () => game(() => !!window.nanadayModule?.nanadayFirstFrameAt), 60);
check(firstFrame, "the first frame is drawn");
const firstFrameMs = await game(() => window.nanadayModule.nanadayFirstFrameAt);
console.log(`first frame ${Math.round(firstFrameMs)} ms after the page began loading (${Date.now() - t0} ms with start-up)`);
const canvas = await game(() => {
  const c = document.getElementById("canvas");
  return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, dpr: devicePixelRatio };
});
check(canvas.cw === 844 && canvas.ch === 390, `the canvas fills the page (${canvas.cw}x${canvas.ch})`);
check(canvas.w === canvas.cw * canvas.dpr && canvas.h === canvas.ch * canvas.dpr,
  `the canvas has the device's pixels (${canvas.w}x${canvas.h} at ratio ${canvas.dpr})`);
await shot("01-splash");

check(await until("menu", async () => (await scene()) === "Main Menu", 12), "the splash gives way to the main menu");
// The rate-us question comes 2.5 s after start; answer it like a player would.
const later = await overlay("popup/1", 5);
if (later) await tapRect(later);
await page.waitForTimeout(600);
await shot("02-main-menu");
await tap("UI/Play");
check(await until("characters", async () => (await scene()) === "Character Selecton", 8), "Play opens the character selection");
await page.waitForTimeout(600);
await tap("UI/Right");
await page.waitForTimeout(700);
await tap("UI/Select");
check(await until("levels", async () => (await scene()) === "LevelSelection", 8), "Select opens the level selection");
await page.waitForTimeout(600);
await shot("03-level-selection");
await tap("UI/Levels/Level0");
const close = await overlay("ad/Close", 6);
check(!!close, "an interstitial is shown on the way into level 1");
if (close) {
  await shot("04-test-ad");
  await tapRect(close);
}
check(await until("level", async () => (await scene()) === "GamePlay", 10), "level 1 loads");
// The joystick shows once it takes input, after the level's opening text.
check(await until("player", async () => !!(await game(() => window.nanadayModule.nanaday.rect("HUD/JoystickBase/Joystick"))), 25), "the level's interface is up");
await page.waitForTimeout(1500);
await shot("05-level-1");
// The frame rate in the level: animation frames the page got in 3 s (each one runs a game frame).
// A measurement for docs/performance.md, not a check: headless Chromium draws WebGL in software.
const fps = await game(() => new Promise((ok) => {
  let n = 0;
  const t0 = performance.now();
  const tick = () => { ++n; if (performance.now() - t0 < 3000) requestAnimationFrame(tick); else ok((n * 1000) / (performance.now() - t0)); };
  requestAnimationFrame(tick);
}));
console.log(`level 1: ${fps.toFixed(1)} frames per second in headless Chromium`);
await writeFile(path.join(outDir, "level-1-fps.txt"), fps.toFixed(1) + "\n");

// Walk: a touch drag on the joystick.
const stick = await game(() => window.nanadayModule.nanaday.rect("HUD/JoystickBase/Joystick"));
const before = await game(() => window.nanadayModule.nanaday.position("Player"));
check(!!stick && !!before, "the joystick and Nana are there");
if (stick && before) {
  const cx = stick.x + stick.width / 2, cy = stick.y + stick.height / 2;
  const cdp = await context.newCDPSession(page);
  const point = (x, y) => [{ x, y, id: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(cx, cy) });
  for (let i = 1; i <= 20; ++i) {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(cx, cy - (stick.height / 2) * Math.min(1, i / 5)) });
    await page.waitForTimeout(50);
  }
  await shot("06-walking");
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  const after = await game(() => window.nanadayModule.nanaday.position("Player"));
  const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
  check(moved > 0.5, `a drag on the joystick walks Nana (${moved.toFixed(2)} m)`);
}

// Two thumbs, the first not on the joystick: a finger on the right turns the camera, then a second
// finger on the joystick walks Nana while the first still turns.
const camera = () => game(() => window.nanadayModule.nanaday.position("PlayerCam/Pivot/Camera"));
// The way the camera looks at Nana, in degrees about the vertical.
const bearing = (cam, nana) => (Math.atan2(nana[0] - cam[0], nana[2] - cam[2]) * 180) / Math.PI;
if (stick && before) {
  const cdp = await context.newCDPSession(page);
  const from = await game(() => window.nanadayModule.nanaday.position("Player"));
  const camFrom = await camera();
  const sx = stick.x + stick.width / 2, sy = stick.y + stick.height / 2;
  const lx = 844 * 0.75, ly = 200;
  const look = (dx) => ({ x: lx + dx, y: ly, id: 7 });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [look(0)] });
  await page.waitForTimeout(100);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [look(0), { x: sx, y: sy, id: 8 }] });
  for (let i = 1; i <= 20; ++i) {
    // Back the way she came (the floor behind her is clear), the camera turning a little.
    const down = (stick.height / 2) * Math.min(1, i / 5);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [look(i * 2), { x: sx, y: sy + down, id: 8 }] });
    await page.waitForTimeout(50);
  }
  await shot("07-two-thumbs");
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  const to = await game(() => window.nanadayModule.nanaday.position("Player"));
  const camTo = await camera();
  const walked = Math.hypot(to[0] - from[0], to[2] - from[2]);
  check(walked > 0.5, `a second finger on the joystick walks Nana while the first is on the camera (${walked.toFixed(2)} m)`);
  let turned = camFrom && camTo ? Math.abs(bearing(camTo, to) - bearing(camFrom, from)) : 0;
  if (turned > 180) turned = 360 - turned;
  check(turned > 5, `the first finger turns the camera meanwhile (${turned.toFixed(1)} degrees)`);
}

// Sound: the taps woke the page's audio, and it plays (the mix is not silent); a hidden page is
// silent and its sound comes back when it is shown.
const audio = () => game(() => window.nanadayModule.nanadayAudioState());
check(await until("audio", async () => (await audio()) === "running", 3), `the page's sound runs after the first taps (${await audio()})`);
const loudness = await game(() => new Promise((ok) => {
  const node = window.nanadayModule.SDL2?.audio?.scriptProcessorNode;
  if (!node) { ok(-1); return; }
  const mix = node.onaudioprocess;
  let peak = 0;
  node.onaudioprocess = (e) => {
    mix.call(node, e);
    const d = e.outputBuffer.getChannelData(0);
    for (let i = 0; i < d.length; ++i) peak = Math.max(peak, Math.abs(d[i]));
  };
  setTimeout(() => { node.onaudioprocess = mix; ok(peak); }, 1500);
}));
check(loudness > 0.001, `the level is heard (peak ${loudness.toFixed(3)})`);
const setHidden = (hidden) => game((h) => {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
  document.dispatchEvent(new Event("visibilitychange"));
}, hidden);
await setHidden(true);
check(await until("suspended", async () => (await audio()) === "suspended", 3), `a hidden page is silent (${await audio()})`);
await setHidden(false);
check(await until("running", async () => (await audio()) === "running", 3), `the sound comes back when the page is shown (${await audio()})`);

// Stored progress survives a reload (the level selection wrote "CurentLevel").
await page.waitForTimeout(500);
await game(() => new Promise((ok) => { const m = window.nanadayModule; const n = m.nanadaySaves || 0; m.nanadayPersist(); const t = setInterval(() => { if ((m.nanadaySaves || 0) > n) { clearInterval(t); ok(); } }, 50); }));
await page.reload();
check(await until("first frame", () => game(() => !!window.nanadayModule?.nanadayFirstFrameAt), 60), "the page comes back after a reload");
const settings = await game(() => new Promise((ok) => {
  const open = indexedDB.open("/nanaday");
  open.onerror = () => ok(null);
  open.onsuccess = () => {
    const db = open.result;
    try {
      const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/nanaday/settings.json");
      get.onsuccess = () => ok(get.result ? new TextDecoder().decode(get.result.contents) : null);
      get.onerror = () => ok(null);
    } catch { ok(null); }
  };
}));
check(settings && /"CurentLevel":\s*0/.test(settings) && /"Skin_":\s*1/.test(settings), `the stored progress is in the browser's storage: ${settings && settings.replace(/\s+/g, " ")}`);

// An unusable stored file is moved aside, kept, and the game starts from defaults, as natively.
await game(() => new Promise((ok) => {
  const open = indexedDB.open("/nanaday");
  open.onsuccess = () => {
    const tx = open.result.transaction("FILE_DATA", "readwrite");
    tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 33188, contents: new TextEncoder().encode('{"format": "nanaday-settings", "values": {"Cash": "lots"') },
      "/nanaday/settings.json");
    tx.oncomplete = () => ok();
  };
}));
await page.reload();
check(await until("first frame", () => game(() => !!window.nanadayModule?.nanadayFirstFrameAt), 60), "the page starts on a corrupt stored file");
let keys = [];
await until("moved aside", async () => {
  keys = await game(() => new Promise((ok) => {
    const open = indexedDB.open("/nanaday");
    open.onsuccess = () => {
      const all = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys();
      all.onsuccess = () => ok(all.result);
      all.onerror = () => ok([]);
    };
    open.onerror = () => ok([]);
  }));
  return keys.includes("/nanaday/settings.json.corrupt");
}, 10);
check(keys.includes("/nanaday/settings.json.corrupt"), `the corrupt file is kept aside in the browser's storage (${keys.join(", ")})`);
errors.splice(0, errors.length, ...errors.filter((e) => !/are unusable/.test(e)));  // the warning says so

const real = errors.filter((e) => !/Failed to load resource.*404/.test(e));  // the favicon, listed by URL above
check(real.length === 0, "no page errors" + (real.length ? ": " + real.join(" | ") : ""));
await writeFile(path.join(outDir, "first-frame-ms.txt"), String(Math.round(firstFrameMs)) + "\n");
await context.close();
server.close();
fs.rmSync(userDataDir, { recursive: true, force: true });
console.log(`web page: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
