// The page's figures, in Debian's chromium driven headless through playwright-core, the page's
// folder served on 127.0.0.1: what a first visit transfers (as served, and compressed as a host
// compresses it), page load to the first frame (first visit, and from the service worker's
// cache), key to a painted canvas, the tab's share of a core while it waits (the title, the
// dice, a prompt) and its memory. With --window and the window benchmark's command after it, the
// window's figures of the same run stand beside the page's.
//
// Usage: node bench/web_bench.mjs SITE [--keys=N] [--seconds=S] [--window WINDOW_BENCH ARGS...]
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, readdirSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';
import {launch} from '../tests/web/browser.mjs';
import {serve} from '../scripts/serve.mjs';

const args = process.argv.slice(2);
const site = args[0];
const cut = args.indexOf('--window');
const windowCommand = cut >= 0 ? args.slice(cut + 1) : null;
const option = (name, fallback) => {
  const a = args.slice(0, cut >= 0 ? cut : undefined).find((x) => x.startsWith(`--${name}=`));
  return a ? Number(a.split('=')[1]) : fallback;
};
const keys = option('keys', 100);
const seconds = option('seconds', 10);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const row = (name, value, extra = '') => console.log(`  ${name.padEnd(40)} ${value.padStart(12)}${extra}`);
const ms = (x) => `${x.toFixed(1)} ms`;
const sleep = (t) => new Promise((r) => setTimeout(r, t));

// CPU ticks (user and system) of every process of the browser, and of its page renderers.
function browserTicks(browserPid) {
  let all = 0, renderers = 0;
  const children = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(Number(d), {ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]),
                               renderer: readFileSync(`/proc/${d}/cmdline`, 'utf8').includes('--type=renderer')});
    } catch {
      // gone meanwhile
    }
  }
  const ours = (pid) => {
    for (let p = pid; p > 1; p = children.get(p)?.ppid ?? 0) if (p === browserPid) return true;
    return false;
  };
  for (const [pid, c] of children) {
    if (!ours(pid)) continue;
    all += c.ticks;
    if (c.renderer) renderers += c.ticks;
  }
  return {all, renderers};
}

const {server, url, requests} = await serve(site);
const profile = mkdtempSync(join(tmpdir(), 'web-bench-'));
const results = {};
try {
  const context = await launch(profile, {viewport: {width: 1280, height: 900}});
  const browserPid = Number(execFileSync('sh', ['-c', `pgrep -o -f -- '--user-data-dir=${profile}'`],
                                         {encoding: 'utf8'}).trim());
  let page = await context.newPage();

  // The first visit: everything its service worker keeps too, both programs included.
  await page.goto(url + '?program=gobrikboard');
  await page.waitForFunction(() => window.titscrPage && window.titscrPage.figures().firstFrame !== null);
  results.firstVisitFrame = await page.evaluate(() => window.titscrPage.figures().firstFrame);
  for (const end = Date.now() + 10000; Date.now() < end; await sleep(100))
    if (await page.evaluate(() => navigator.serviceWorker.controller !== null)) break;
  await sleep(500);
  const served = new Map();
  for (const r of requests) served.set(r.path, r.bytes);
  let raw = 0, packed = 0;
  for (const path of served.keys()) {
    const file = join(site, path.endsWith('/') ? path + 'index.html' : path);
    const body = readFileSync(file);
    raw += body.length;
    packed += gzipSync(body, {level: 9}).length;
  }
  results.transfer = {files: served.size, raw, packed};
  await page.close();

  // Later visits, from the service worker's cache.
  const starts = [];
  for (let i = 0; i < 5; ++i) {
    page = await context.newPage();
    await page.goto(url + '?program=gobrikboard');
    await page.waitForFunction(() => window.titscrPage && window.titscrPage.figures().firstFrame !== null);
    starts.push(await page.evaluate(() => window.titscrPage.figures().firstFrame));
    if (i < 4) await page.close();
  }
  results.cachedFrame = median(starts);

  // Waiting: the title, then the dice, then the number prompt (blathermill's menu), each
  // `seconds` long.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const hz = Number(execFileSync('getconf', ['CLK_TCK'], {encoding: 'utf8'}));
  const waiting = async (name) => {
    await sleep(500);
    const t0 = await taskSeconds(), p0 = browserTicks(browserPid), w0 = Date.now();
    await sleep(seconds * 1000);
    const t1 = await taskSeconds(), p1 = browserTicks(browserPid), wall = (Date.now() - w0) / 1000;
    results[name] = {main: (t1 - t0) / wall * 100, renderer: (p1.renderers - p0.renderers) / hz / wall * 100,
                     browser: (p1.all - p0.all) / hz / wall * 100};
  };
  await waiting('title');
  await page.keyboard.press('k');
  await sleep(1000);
  for (const k of ['2', 'Enter', 'A', 'Enter', 'B', 'Enter']) {
    await page.keyboard.press(k);
    await sleep(100);
  }
  await waiting('dice');
  await page.close();

  page = await context.newPage();
  await page.goto(url + '?program=blathermill');
  await page.waitForFunction(() => window.titscrPage && window.titscrPage.state().running);
  await page.keyboard.press('k');
  await sleep(1000);
  const cdp2 = await context.newCDPSession(page);
  await cdp2.send('Performance.enable');
  // Key to a painted canvas: digits typed into the menu's prompt and rubbed out again, each a
  // changed cell.
  for (let i = 0; i < keys; ++i) {
    await page.keyboard.press(i % 2 ? 'Backspace' : String(i % 10));
    await sleep(40);
  }
  await sleep(300);
  const lat = await page.evaluate(() => window.titscrPage.figures().latencies);
  results.latency = {count: lat.length, median: median(lat), worst: Math.max(...lat)};
  {
    const t = async () => (await cdp2.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
    await sleep(500);
    const t0 = await t(), p0 = browserTicks(browserPid), w0 = Date.now();
    await sleep(seconds * 1000);
    const t1 = await t(), p1 = browserTicks(browserPid), wall = (Date.now() - w0) / 1000;
    results.prompt = {main: (t1 - t0) / wall * 100, renderer: (p1.renderers - p0.renderers) / hz / wall * 100,
                      browser: (p1.all - p0.all) / hz / wall * 100};
  }
  const metrics = (await cdp2.send('Performance.getMetrics')).metrics;
  const jsHeap = metrics.find((m) => m.name === 'JSHeapTotalSize').value;
  const moduleBytes = await page.evaluate(() => window.titscrPage.figures().moduleBytes);
  results.memory = {jsHeap, moduleBytes};
  await context.close();
} finally {
  server.close();
  rmSync(profile, {recursive: true, force: true});
}

// The window's figures of the same run, by their names in its benchmark's report.
const windowFigures = {};
if (windowCommand) {
  const out = execFileSync(windowCommand[0], windowCommand.slice(1), {encoding: 'utf8'});
  for (const line of out.split('\n')) {
    const m = /^\s+(.+?)\s{2,}([0-9.]+ (?:ms|%))(?:\s+peak\s+([0-9.]+ MB))?/.exec(line);
    if (m) windowFigures[m[1]] = {value: m[2], peak: m[3]};
  }
}
const beside = (name) => windowFigures[name] ? `   window: ${windowFigures[name].value}` : '';

const t = results.transfer;
console.log(`the page in chromium (headless), ${keys} keys, ${seconds} s of each wait:`);
row('first visit, files', String(t.files));
row('first visit, transfer as served', `${(t.raw / 1024).toFixed(0)} KiB`);
row('first visit, transfer compressed', `${(t.packed / 1024).toFixed(0)} KiB`, '  (gzip -9; target: at most 1 MB)');
row('page load to the first frame, first visit', ms(results.firstVisitFrame), '  (target: within 500 ms)');
row('page load to the first frame, cached', ms(results.cachedFrame),
    `  (median of 5)${beside('start to the first frame (title)')}`);
row('key to painted canvas, median', ms(results.latency.median),
    `  (${results.latency.count} keys; target: within 16 ms)${beside('key to pixels, median')}`);
row('key to painted canvas, worst', ms(results.latency.worst), `  (target: at most 50 ms)${beside('key to pixels, worst')}`);
for (const [name, label, win] of [['title', 'gobrikboard title', 'gobrikboard title (Xvfb)'],
                                  ['dice', 'gobrikboard dice spinning', 'gobrikboard dice spinning'],
                                  ['prompt', 'blathermill menu prompt', 'blathermill menu prompt']]) {
  const r = results[name];
  row(`${label}, the tab's main thread`, `${r.main.toFixed(2)} %`, `  (target: at most 1 % of a core)${beside(win)}`);
  row(`${label}, the tab's process`, `${r.renderer.toFixed(2)} %`, `  (the whole browser ${r.browser.toFixed(2)} %)`);
}
const mb = (x) => `${(x / 1048576).toFixed(1)} MB`;
row('memory: JavaScript heap + module', mb(results.memory.jsHeap + results.memory.moduleBytes),
    `  (${mb(results.memory.jsHeap)} + ${mb(results.memory.moduleBytes)}; target: at most 64 MB)` +
    (windowFigures['blathermill menu prompt']?.peak ? `   window: peak ${windowFigures['blathermill menu prompt'].peak}` : ''));
if (windowCommand) {
  console.log('the window in the same run:');
  for (const [name, f] of Object.entries(windowFigures)) row(name, f.value, f.peak ? `  peak ${f.peak}` : '');
}
