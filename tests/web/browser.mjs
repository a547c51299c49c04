// Debian's chromium, started headless through playwright-core for the page's tests and
// benchmark: the browser on PATH, none of its own traffic.
import {chromium} from 'playwright-core';
import {execFileSync} from 'node:child_process';

// The chromium on PATH.
export function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
}

// A headless chromium whose profile (IndexedDB, the service worker's cache) lives in `profile`,
// so that a tab closed and opened again finds what the page kept.
export function launch(profile, options = {}) {
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update',
           '--disable-default-apps', '--disable-sync', '--no-first-run',
           '--disable-features=Translate,MediaRouter,OptimizationHints', '--mute-audio'],
    ...options,
  });
}
