// Plays a script of steps on the page in Debian's chromium, for the end-to-end tests: the page's
// folder served on 127.0.0.1, one browser profile for the whole script (so that a tab closed and
// opened again, or a reload, finds what the page kept), each step one thing a person does or one
// thing to look at. Writes what it was asked to look at into the output folder and prints a JSON
// line of results; a step that fails ends it with exit code 1 and the step named.
//
// Usage: node drive.mjs SCRIPT.json, where the script is {"site", "out", "profile", "steps"}.
// Steps (one key each): open (a query string; waits until the program runs, unless "running" is
// false),
// type (text), press (a key name), layoutKey (a key of another layout: its value, "code" the
// physical key), tap (a selector, by touch), click (a selector), settle (the
// program waiting for a key alone, nothing queued, for a moment), wait (ms), picture (a
// file name: the canvas's pixels as "RGBA W H\n" and the bytes), shots (how many: screenshots of
// the canvas's place on the screen, the blink's layers over it included, one after another, as
// pictures "NAME0" on, NAME the step's "name"), text (a selector: its text into
// the results), export (a file's name in the files list, "to" a path), import (a path, or a file
// made up as {"name", "data" in base64}), fill (a selector, "with" text), reload, close (the tab,
// as a person closes it), offline (true or false), initScript (run in every page before its own
// scripts), eval (an expression into the results).
import {readFile, writeFile} from 'node:fs/promises';
import {join} from 'node:path';
import {launch} from './browser.mjs';
import {readPng} from './png.mjs';
import {serve} from '../../scripts/serve.mjs';

const script = JSON.parse(await readFile(process.argv[2], 'utf8'));
const {server, url} = await serve(script.site);
const context = await launch(script.profile, script.touch ? {
  viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
} : {viewport: {width: 1280, height: 900}});
let page = null;
const results = [];
const settle = async () => {
  // Waiting for a key alone, with nothing queued, for 300 ms on end (or ended).
  let since = Date.now();
  for (const end = Date.now() + 15000; Date.now() < end;) {
    const s = await page.evaluate(() => window.titscrPage && window.titscrPage.state());
    if (s && (s.exited !== null || (s.idle && s.queued === 0))) {
      if (Date.now() - since >= 300) return;
    } else {
      since = Date.now();
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the page did not settle');
};

// Waits until `expression` holds in the page, asked from outside it, since the page's policy
// lets no string be evaluated inside.
const until = async (expression) => {
  for (const end = Date.now() + 15000; !(await page.evaluate(expression));) {
    if (Date.now() > end) throw new Error('never came to be: ' + expression);
    await page.waitForTimeout(50);
  }
};

let n = 0;
try {
  for (const step of script.steps) {
    ++n;
    if ('open' in step) {
      page = await context.newPage();
      await page.goto(url + step.open);
      // Keys typed before the program runs go nowhere, as before a program starts anywhere.
      if (step.running !== false) await until('window.titscrPage.state().running');
    } else if ('type' in step) {
      for (const c of step.type) {
        await page.keyboard.type(c);
        await page.waitForTimeout(step.delay ?? 30);
      }
    } else if ('press' in step) {
      await page.keyboard.press(step.press);
      await page.waitForTimeout(step.delay ?? 30);
    } else if ('layoutKey' in step) {
      // A key of another keyboard layout, as the browser hears it from the system: its value
      // and the physical key it lies on ("code").
      const cdp = await context.newCDPSession(page);
      const e = {key: step.layoutKey, code: step.code, text: step.layoutKey};
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', ...e});
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...e});
      await cdp.detach();
      await page.waitForTimeout(step.delay ?? 30);
    } else if ('tap' in step) {
      await page.tap(step.tap);
      await page.waitForTimeout(step.delay ?? 30);
    } else if ('fill' in step) {
      await page.fill(step.fill, step.with);
    } else if ('reload' in step) {
      await page.reload();
      await until('window.titscrPage.state().running');
    } else if ('click' in step) {
      await page.click(step.click);
    } else if ('settle' in step) {
      await settle();
    } else if ('wait' in step) {
      await page.waitForTimeout(step.wait);
    } else if ('waitFor' in step) {
      await until(step.waitFor);
    } else if ('picture' in step) {
      const {w, h, data} = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let bin = '';
        for (let i = 0; i < d.length; i += 8192) bin += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
        return {w: c.width, h: c.height, data: btoa(bin)};
      });
      await writeFile(join(script.out, step.picture),
                      Buffer.concat([Buffer.from(`RGBA ${w} ${h}\n`), Buffer.from(data, 'base64')]));
    } else if ('shots' in step) {
      // What a person sees there: the canvas's box in whole pixels, as the page shows it.
      const box = await page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return {x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height)};
      });
      for (let i = 0; i < step.shots; ++i) {
        const {w, h, rgba} = readPng(await page.screenshot({clip: box}));
        await writeFile(join(script.out, step.name + i),
                        Buffer.concat([Buffer.from(`RGBA ${w} ${h}\n`), rgba]));
      }
    } else if ('text' in step) {
      results.push(await page.textContent(step.text));
    } else if ('eval' in step) {
      results.push(await page.evaluate(step.eval));
    } else if ('export' in step) {
      if (await page.isHidden('#files')) await page.click('#show-files');
      const row = page.locator('#file-list tr', {hasText: step.export});
      const [download] = await Promise.all([page.waitForEvent('download'),
                                            row.getByRole('button', {name: 'Export'}).click()]);
      await download.saveAs(step.to);
    } else if ('import' in step) {
      if (await page.isHidden('#files')) await page.click('#show-files');
      // A file of the disk, or one made up: {"name", "data" (base64)}.
      await page.setInputFiles('#import', typeof step.import === 'string' ? step.import : {
        name: step.import.name, mimeType: 'application/octet-stream',
        buffer: Buffer.from(step.import.data, 'base64')});
      await page.waitForFunction(() => /Imported|Not imported/.test(document.getElementById('note').textContent));
    } else if ('close' in step) {
      await page.close({runBeforeUnload: true});
      page = null;
    } else if ('initScript' in step) {
      await context.addInitScript(step.initScript);
    } else if ('offline' in step) {
      await context.setOffline(step.offline);
    } else {
      throw new Error('unknown step ' + JSON.stringify(step));
    }
  }
  console.log(JSON.stringify(results));
} catch (e) {
  console.error(`step ${n} (${JSON.stringify(script.steps[n - 1])}): ${e.message}`);
  if (page) console.error('note: ' + await page.textContent('#note').catch(() => '?'));
  process.exitCode = 1;
} finally {
  await context.close();
  server.close();
}
