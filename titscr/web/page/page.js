// The page around the programs: it starts the one chosen as a WebAssembly module, draws what its
// device hands over into the canvas, passes keys and on-screen keys to it, keeps its folder in
// the browser's storage (IndexedDB, written through after every change), turns closing the tab
// into a hang-up, and imports and exports files. Nothing typed or imported is ever put into the
// page as markup: text goes in as text.
'use strict';

(function () {
  const HOME = '/home/web';                      // the current folder, kept in IndexedDB
  const STATE = HOME + '/.local/state/titscr';   // the game's journals
  const DRIVE_A = HOME + '/A';                    // the backup's drive A
  const PENDING = 'titscr-pending';              // files the tab could not store before it closed
  const PROGRAMS = ['gobrikboard', 'blathermill'];
  const IMPORT_LIMIT = 1 << 20;                  // more than any data or board file may hold
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);

  // What the program's device and the tests see of the page.
  const queue = [];        // key values not taken yet
  let waker = null;        // wakes the program's wait
  let idle = false;        // the program waits for a key alone
  let hungUp = false;      // the tab is going: the next take is the hang-up
  let running = false;     // a program runs
  let exitCode = null;
  let frames = 0;
  let mod = null;          // the running program's module
  let storageFree = -1, storageSize = -1;
  // For the benchmark: when the first frame was drawn, how long each key took to a painted
  // canvas, and the module's memory.
  let firstFrame = null, keyAt = null, moduleBytes = 0;
  const latencies = [];
  const said = new Set();  // what the note has said once

  // --- The note under the screen: one line each, as text ---
  function note(line) {
    const p = $('note');
    p.hidden = false;
    p.textContent = p.textContent ? p.textContent + '\n' + line : line;
  }
  function noteOnce(key, line) {
    if (said.has(key)) return;
    said.add(key);
    note(line);
  }

  // --- The screen: the canvas, scaled by whole multiples of device pixels ---
  // Over the canvas, the blink's layers: the blinking cells' boxes and the cursor's scan lines,
  // which the browser shows and hides by itself through their animated mask (page.css), so that
  // a blink wakes neither the program nor the page.
  const canvas = $('canvas');
  const ctx = canvas.getContext('2d', {alpha: false});
  const cursor = $('cursor');
  const cursorCtx = cursor.getContext('2d');
  let cssPixel = 1;          // CSS pixels a canvas pixel
  let cursorAt = null;       // where the cursor's scan lines stand, in canvas pixels
  let boxes = [];            // the blinking cells' boxes, in canvas pixels, and their elements

  // Puts `el` at the canvas's box (x, y, w, h), scaled as the canvas is.
  function place(el, x, y, w, h) {
    el.style.left = x * cssPixel + 'px';
    el.style.top = y * cssPixel + 'px';
    el.style.width = w * cssPixel + 'px';
    el.style.height = h * cssPixel + 'px';
  }
  function placeLayers() {
    if (cursorAt) place(cursor, cursorAt.x, cursorAt.y, cursorAt.w, cursorAt.h);
    for (const b of boxes) place(b.el, b.x, b.y, b.w, b.h);
  }

  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === $('screen');
    const keys = $('keys').hidden || full ? 0 : $('keys').offsetHeight;
    const bar = full ? 0 : $('bar').offsetHeight;
    const w = window.innerWidth, h = Math.max(window.innerHeight - bar - keys - 8, 100);
    const scale = Math.floor(Math.min(w * dpr / canvas.width, h * dpr / canvas.height));
    // Narrower than the screen (a phone held upright): the whole screen, scaled to fit.
    cssPixel = scale >= 1 ? scale / dpr : Math.min(w / canvas.width, h / canvas.height);
    canvas.style.width = canvas.width * cssPixel + 'px';
    canvas.style.height = canvas.height * cssPixel + 'px';
    placeLayers();
    if (full) $('screen').style.height = '100vh';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  // --- The device's calls (page_device.cpp) ---
  const page = {
    open() {
      running = true;
      $('choose').hidden = true;
      $('screen').hidden = false;
      $('full').hidden = !document.fullscreenEnabled;
      $('show-keys').hidden = false;
      fit();
    },
    draw(heap, ptr, w, h, x, y, bw, bh) {
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
        fit();
      }
      // The changed box as image data of its own size, a view of the module's memory.
      ctx.putImageData(new ImageData(new Uint8ClampedArray(heap.buffer, ptr, bw * bh * 4), bw, bh), x, y);
      ++frames;
      moduleBytes = heap.buffer.byteLength;
      if (firstFrame === null) firstFrame = performance.now();
      painted();
    },
    cursor(heap, ptr, x, y, bw, bh) {
      if (cursor.width !== bw || cursor.height !== bh) {
        cursor.width = bw;
        cursor.height = bh;
      }
      cursorCtx.putImageData(new ImageData(new Uint8ClampedArray(heap.buffer, ptr, bw * bh * 4), bw, bh), 0, 0);
      cursorAt = {x: x, y: y, w: bw, h: bh};
      place(cursor, x, y, bw, bh);
      painted();
    },
    blinks(heap32, at, n) {
      const layer = $('blinks');
      layer.replaceChildren();
      boxes = [];
      for (let i = 0; i < n; ++i) {
        const [x, y, w, h, rgb] = heap32.subarray(at + i * 5, at + i * 5 + 5);
        const el = document.createElement('div');
        el.style.backgroundColor = '#' + (rgb >>> 0).toString(16).padStart(6, '0');
        layer.appendChild(el);
        boxes.push({el: el, x: x, y: y, w: w, h: h});
        place(el, x, y, w, h);
      }
    },
    bell() {
      // The page's bell is a flash around the screen: a page may not make a sound unasked.
      canvas.classList.add('bell');
      setTimeout(() => canvas.classList.remove('bell'), 150);
    },
    close(ended) {
      running = false;
      // The last screen stays, blinking no more.
      $('screen').classList.add('ended');
      if (ended) $('again').hidden = false;
    },
    take() {
      if (hungUp) return false;
      return queue.length ? queue.shift() : null;
    },
    sleep(ms, forKey, wakeUp) {
      if (queue.length || hungUp) return wakeUp();
      let timer = 0;
      idle = forKey;
      const wake = () => {
        if (waker !== wake) return;
        waker = null;
        idle = false;
        clearTimeout(timer);
        wakeUp();
      };
      waker = wake;
      if (ms >= 0) timer = setTimeout(() => resume(wake), ms);
    },
    storageFree() { return storageFree; },
    storageSize() { return storageSize; },
  };

  // The key that changed the screen is on it at the next frame.
  function painted() {
    if (keyAt === null) return;
    const at = keyAt;
    keyAt = null;
    requestAnimationFrame((shown) => latencies.push(shown - at));
  }

  // Runs the program on from its wait; its end (exit) comes back as an exception to ignore here.
  function resume(wake) {
    try {
      wake();
    } catch (e) {
      if (!(e && e.name === 'ExitStatus')) throw e;
    }
  }
  function push(key) {
    if (!running) return;
    queue.push(key);
    if (waker) resume(waker);
  }

  // --- Keys: the key event's value; Ctrl, Alt and the system key stay the browser's ---
  const BROWSER_KEYS = new Set(['F11', 'F12', 'Shift', 'Control', 'Alt', 'Meta', 'CapsLock',
                                'NumLock', 'ScrollLock', 'Unidentified', 'Dead', 'Process']);
  document.addEventListener('keydown', (e) => {
    if (!running || e.ctrlKey || e.altKey || e.metaKey || e.isComposing) return;
    // Typing into the text field or the file chooser is theirs; everything else is the program's,
    // as in a window (a button clicked last does not take Enter or Space).
    if (e.target instanceof HTMLInputElement) return;
    if (BROWSER_KEYS.has(e.key)) return;
    e.preventDefault();
    keyAt = e.timeStamp;
    push(e.key);
  });
  document.addEventListener('paste', (e) => {
    if (!running || e.target instanceof HTMLInputElement) return;
    e.preventDefault();
    // A paste goes into a typed line: its characters, without its line ends.
    for (const c of (e.clipboardData.getData('text') || '')) if (c !== '\n' && c !== '\r') push(c);
  });
  for (const b of document.querySelectorAll('#keys [data-key]'))
    b.addEventListener('click', () => push(b.dataset.key));
  $('typed').addEventListener('submit', (e) => {
    e.preventDefault();
    for (const c of $('text').value) push(c);
    push('Enter');
    $('text').value = '';
  });
  $('show-keys').addEventListener('click', () => {
    $('keys').hidden = !$('keys').hidden;
    fit();
  });
  $('full').addEventListener('click', () => $('screen').requestFullscreen().catch(() => {}));
  $('again').addEventListener('click', () => location.reload());
  $('show-files').addEventListener('click', () => {
    $('files').hidden = !$('files').hidden;
    if (!$('files').hidden) listFiles();
  });
  // A device without keys (a phone, a tablet) shows the on-screen keys from the start.
  if (window.matchMedia('(hover: none) and (pointer: coarse)').matches) $('keys').hidden = false;

  // --- Storage: the folder in IndexedDB, written through after every change ---
  const dirty = new Set();  // paths changed since the last store began
  let syncing = false, again = false, timer = 0;
  function underHome(path) {
    return typeof path === 'string' && (path === HOME || path.startsWith(HOME + '/'));
  }
  function changed(path) {
    if (!underHome(path)) return;
    dirty.add(path);
    if (!timer) timer = setTimeout(store, 0);
  }
  // Writes what changed to IndexedDB; one store at a time, the next taking what came meanwhile.
  function store() {
    timer = 0;
    if (!mod) return;
    if (syncing) { again = true; return; }
    syncing = true;
    const taken = new Set(dirty);
    dirty.clear();
    mod.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) {
        for (const p of taken) dirty.add(p);
        noteOnce('storage', 'This browser refused to keep the files (' + (err.message || err) +
                 '): they last until the tab is closed; export what you want to keep.');
      } else if (!dirty.size) {
        localStorage.removeItem(PENDING);
      }
      estimate();
      if (again) { again = false; store(); }
    });
  }
  function estimate() {
    if (!navigator.storage || !navigator.storage.estimate) return;
    navigator.storage.estimate().then((e) => {
      storageSize = e.quota;
      storageFree = Math.max(e.quota - e.usage, 0);
    }, () => {});
  }
  // Every change of a file or folder under the home folder is noted where the file system makes
  // it, so that no writer is missed.
  function watch(FS) {
    const after = (name, paths) => {
      const original = FS[name];
      FS[name] = function () {
        const r = original.apply(this, arguments);
        for (const p of paths(arguments)) changed(p);
        return r;
      };
    };
    after('write', (a) => [a[0] && a[0].path]);
    after('close', (a) => [a[0] && a[0].path]);
    after('ftruncate', (a) => { const s = FS.getStream(a[0]); return [s && s.path]; });
    after('truncate', (a) => [a[0]]);
    after('rename', (a) => [a[0], a[1]]);
    after('unlink', (a) => [a[0]]);
    after('mkdir', (a) => [a[0]]);
    after('rmdir', (a) => [a[0]]);
  }
  // The files a closing tab could not store in IndexedDB in time: kept at once in the small
  // synchronous storage, and put back at the next visit.
  function keepPending() {
    if (!mod || !dirty.size) return;
    const files = [];
    for (const path of dirty) {
      try {
        const data = mod.FS.readFile(path);
        if (data.length > IMPORT_LIMIT) continue;
        let bin = '';
        for (let i = 0; i < data.length; i += 8192)
          bin += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
        files.push({path: path, data: btoa(bin)});
      } catch (e) {
        // Removed since: nothing to keep.
      }
    }
    try {
      localStorage.setItem(PENDING, JSON.stringify(files));
    } catch (e) {
      // Full or refused: what IndexedDB has is all there is.
    }
  }
  function putBackPending(FS) {
    let files = [];
    try {
      files = JSON.parse(localStorage.getItem(PENDING) || '[]');
    } catch (e) {
      files = [];
    }
    for (const f of Array.isArray(files) ? files : []) {
      if (!f || !underHome(f.path) || typeof f.data !== 'string' || f.path.includes('/../')) continue;
      try {
        const bin = atob(f.data);
        const bytes = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
        FS.mkdirTree(f.path.slice(0, f.path.lastIndexOf('/')));
        FS.writeFile(f.path, bytes);
        dirty.add(f.path);
      } catch (e) {
        // A file that cannot be put back is left out.
      }
    }
  }

  // Closing or reloading the tab is a hang-up: the program keeps what must not be lost before
  // the tab goes, and what IndexedDB has not stored yet goes to the synchronous storage.
  window.addEventListener('pagehide', () => {
    if (running) {
      hungUp = true;
      if (waker) resume(waker);
    }
    keepPending();
    store();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') {
      keepPending();
      store();
    }
  });

  // --- Files: import and export, as bytes ---
  function download(path) {
    const bytes = mod.FS.readFile(path);
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    a.download = path.slice(path.lastIndexOf('/') + 1);
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  function filesIn(folder) {
    try {
      return mod.FS.readdir(folder).filter((n) => n !== '.' && n !== '..' &&
        mod.FS.isFile(mod.FS.stat(folder + '/' + n).mode)).sort();
    } catch (e) {
      return [];
    }
  }
  function listFiles() {
    const body = $('file-list');
    body.replaceChildren();
    if (!mod) return;
    const row = (label, path, extra) => {
      const tr = document.createElement('tr');
      const name = document.createElement('td');
      name.textContent = label;
      const act = document.createElement('td');
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = 'Export';
      b.addEventListener('click', () => download(path));
      act.appendChild(b);
      if (extra) act.appendChild(extra);
      tr.append(name, act);
      body.appendChild(tr);
    };
    for (const n of filesIn(HOME)) row(n, HOME + '/' + n);
    for (const n of filesIn(DRIVE_A)) row('A: ' + n, DRIVE_A + '/' + n);
    for (const n of filesIn(STATE)) {
      if (!/^gobrikboard-\d+\.journal$/.test(n)) continue;
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = 'Replay';
      b.addEventListener('click', () => {
        location.search = '?program=gobrikboard&replay=' + encodeURIComponent(n);
      });
      row('journal ' + n, STATE + '/' + n, b);
    }
  }
  $('import').addEventListener('change', () => {
    const file = $('import').files[0];
    $('import').value = '';
    if (!file || !mod) return;
    // Only a plain name of the folder: no path, nothing hidden, at most 79 characters.
    const name = file.name.replace(/^.*[\\/]/, '');
    if (!/^[A-Za-z0-9_][A-Za-z0-9_.-]{0,78}$/.test(name)) {
      note('Not imported: "' + name + '" is no plain file name (letters, digits, _ . - only).');
      return;
    }
    if (file.size > IMPORT_LIMIT) {
      note('Not imported: ' + name + ' is larger than any data file (' + file.size + ' bytes).');
      return;
    }
    file.arrayBuffer().then((buf) => {
      mod.FS.writeFile(HOME + '/' + name, new Uint8Array(buf));
      changed(HOME + '/' + name);
      note('Imported ' + name + ' into the folder.');
      listFiles();
    }, () => note('Not imported: ' + name + ' could not be read.'));
  });

  // --- Starting a program ---
  // The newest journal, when its game has not reached its end.
  function unfinishedGame(FS) {
    let newest = null, number = -1;
    for (const n of filesIn(STATE)) {
      const m = /^gobrikboard-(\d+)\.journal$/.exec(n);
      if (m && Number(m[1]) > number) { number = Number(m[1]); newest = n; }
    }
    if (!newest) return null;
    const text = FS.readFile(STATE + '/' + newest, {encoding: 'utf8'});
    return /^end \d+/m.test(text) ? null : newest;
  }
  function start(program) {
    if (!PROGRAMS.includes(program)) return;
    $('choose').hidden = true;
    const script = document.createElement('script');
    script.src = program + '.js';
    script.onload = () => launch(program);
    script.onerror = () => note('The program ' + program + ' could not be loaded.');
    document.head.appendChild(script);
  }
  function launch(program) {
    const config = {
      thisProgram: program,
      print: (line) => note(line),
      printErr: (line) => note(line),
      onExit: (code) => {
        running = false;
        exitCode = code;
        $('again').hidden = false;
        if (code !== 0 && code !== 129) note('The program ended with exit code ' + code + '.');
      },
      onAbort: (what) => {
        running = false;
        note('The program stopped: ' + what);
        $('again').hidden = false;
      },
      page: page,
      preRun: [(m) => {
        const FS = m.FS;
        FS.mkdirTree(HOME);
        FS.mount(FS.filesystems.IDBFS, {}, HOME);
        m.addRunDependency('storage');
        FS.syncfs(true, (err) => {
          if (err)
            noteOnce('storage', 'This browser keeps no files for this page (' + (err.message || err) +
                     '): they last until the tab is closed.');
          putBackPending(FS);
          FS.mkdirTree(DRIVE_A);
          FS.chdir(HOME);
          m.removeRunDependency('storage');
        });
        m.ENV.HOME = HOME;
        m.ENV.TITSCR_DRIVE_A = DRIVE_A;
        const seed = params.get('seed');
        if (seed !== null) m.ENV.TITSCR_SEED = seed;
      }],
    };
    window.TitscrProgram(config).then((m) => {
      mod = m;
      $('show-files').hidden = false;
      watch(m.FS);
      estimate();
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
      // The first visit finds the sample data file in the folder.
      if (program === 'blathermill' && !filesIn(HOME).some((n) => /\.bmd$/i.test(n))) {
        try {
          m.FS.writeFile(HOME + '/SAMPLE.BMD', m.FS.readFile('/app/share/titscr/SAMPLE.BMD'));
          changed(HOME + '/SAMPLE.BMD');
        } catch (e) {
          // A build without the sample: nothing to give.
        }
      }
      if (dirty.size) store();
      const replay = params.get('replay');
      if (program === 'gobrikboard' && replay !== null) {
        if (/^gobrikboard-\d+\.journal$/.test(replay)) return run(['--replay', STATE + '/' + replay]);
        note('No such journal: ' + replay);
        return;
      }
      if (program === 'gobrikboard' && params.get('resume') !== null) return run(['--resume']);
      const kept = program === 'gobrikboard' ? unfinishedGame(m.FS) : null;
      if (!kept) return run([]);
      $('choose').hidden = false;
      for (const b of document.querySelectorAll('#choose .program'))
        b.textContent = b.dataset.program === 'gobrikboard' ? 'New game' : b.textContent;
      $('resume-offer').hidden = false;
      $('resume').onclick = () => run(['--resume']);
      pendingNew = () => run([]);
    }, (e) => note('The program could not start: ' + e));
  }
  let pendingNew = null;
  function run(args) {
    $('choose').hidden = true;
    pendingNew = null;
    try {
      mod.callMain(args);
    } catch (e) {
      if (!(e && e.name === 'ExitStatus')) throw e;
    }
  }
  for (const b of document.querySelectorAll('#choose .program')) {
    b.addEventListener('click', () => {
      if (pendingNew && b.dataset.program === 'gobrikboard') return pendingNew();
      if (mod) {
        location.search = '?program=' + b.dataset.program;
        return;
      }
      const q = new URLSearchParams(location.search);
      q.set('program', b.dataset.program);
      history.replaceState(null, '', '?' + q);
      start(b.dataset.program);
    });
  }

  // The tests' and the benchmark's view of the page.
  window.titscrPage = {
    state: () => ({running: running, sleeping: waker !== null, idle: idle,
                   queued: queue.length, frames: frames, exited: exitCode}),
    figures: () => ({firstFrame: firstFrame, latencies: latencies.slice(),
                     moduleBytes: moduleBytes}),
  };

  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
  if (PROGRAMS.includes(params.get('program'))) start(params.get('program'));
})();
