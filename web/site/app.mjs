// The page: the controller's table, Draw and Save, the waiting window's
// progress bar with its cancel, the error box, and the picture with its
// colours travelling outward. The core draws in a worker (worker.mjs); the
// address is the picture (address.mjs), and the last address wins; the
// texts are the visitor's language's (texts.mjs).
import { SIZES, centreIn, formatAddress, parseAddress, parseCentre, parseSeed, parseSize, randomSeed } from './address.mjs';
import { encodePng } from './png.mjs';
import { LANGUAGES, TEXTS, message, nameIn, preferredLanguage, translate } from './texts.mjs';

const $ = (id) => document.getElementById(id);

// The loop's frames a second, as the renderer's GIF shows them.
const FPS = 25;

let kinds = [];
let requests = 0;
const pending = new Map();
// The picture on the canvas: its indices, palettes and what drew it.
let picture = null;
let frame = 0;
let loopStart = 0;
// Reduced motion: the loop starts paused, and pauses when asked for later.
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
let paused = reducedMotion.matches;
// The drawing under way: each new one has a number of its own, and only the
// last one's result is shown.
let drawings = 0;
let running = null;
let language = 'ja';

// The worker that draws. A drawing cannot be stopped halfway inside the
// core, so cancelling one ends its worker and starts another.
let worker = null;
function startWorker() {
  worker = new Worker(new URL('./worker.mjs', import.meta.url), { type: 'module' });
  worker.onmessage = ({ data }) => {
    if (data.type === 'progress') {
      $('bar').max = data.max;
      $('bar').value = data.position;
      return;
    }
    const resolve = pending.get(data.id);
    pending.delete(data.id);
    if (resolve) resolve(data);
  };
}

function stopWorker() {
  worker.terminate();
  for (const resolve of pending.values()) resolve({ cancelled: true });
  pending.clear();
  startWorker();
}

function ask(message, transfer = []) {
  const id = ++requests;
  return new Promise((resolve) => {
    pending.set(id, resolve);
    worker.postMessage({ ...message, id }, transfer);
  });
}

const say = (key) => TEXTS[language][key];

function showError(text) {
  $('error-message').textContent = text;
  const box = $('error');
  if (!box.open) box.showModal();
  $('error-ok').focus();
}

// A text whose "&X" marks its access key, as the controller underlines it.
function setMarked(element, text) {
  const at = text.indexOf('&');
  if (at < 0 || at + 1 >= text.length) {
    element.textContent = text;
    return;
  }
  const key = document.createElement('u');
  key.textContent = text[at + 1];
  element.replaceChildren(text.slice(0, at), key, text.slice(at + 2));
}

// Every text of the page in the language.
function applyLanguage(value) {
  language = LANGUAGES.includes(value) ? value : 'en';
  document.documentElement.lang = language;
  $('language').value = language;
  for (const [key, text] of Object.entries(TEXTS[language])) {
    const [id, attribute] = key.split('@');
    const element = $(id);
    if (!element) continue;
    if (attribute) element.setAttribute(attribute, text);
    else setMarked(element, text);
  }
  document.title = say('title');
  $('kind').querySelectorAll('option').forEach((option, i) => (option.textContent = nameIn(language, kinds[i].title)));
  $('grid-rows')
    .querySelectorAll('label')
    .forEach((label, row) => (label.textContent = nameIn(language, kind().labels[row])));
  setFullscreenText();
}

function kind() {
  return kinds[$('kind').selectedIndex] ?? kinds[0];
}

// The table's rows of the selected type: its labels and default texts.
function setUpGrid() {
  const rows = $('grid-rows');
  rows.replaceChildren();
  kind().labels.forEach((label, row) => {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.scope = 'row';
    const name = document.createElement('label');
    name.htmlFor = `value-${row}`;
    name.textContent = nameIn(language, label);
    th.append(name);
    const td = document.createElement('td');
    const input = document.createElement('input');
    input.id = `value-${row}`;
    input.type = 'text';
    input.autocomplete = 'off';
    input.spellcheck = false;
    input.value = kind().defaults[row];
    if (row === 0) {
      input.accessKey = 'p';
      input.setAttribute('aria-describedby', 'grid-caption');
    }
    td.append(input);
    tr.append(th, td);
    rows.append(tr);
  });
}

function values() {
  return [...$('grid-rows').querySelectorAll('input')].map((input) => input.value);
}

// The address of the picture on the screen; empty before the first.
function address() {
  if (!picture) return '';
  const type = picture.kindIndex === 0 ? undefined : picture.name;
  const { values: texts, seed, width, height, centre, paletteText: palette, background } = picture;
  return formatAddress({ values: texts, type, seed, size: `${width}x${height}`, centre, palette, background });
}

// The address comes back to the picture on the screen, in the history
// entry it stands in.
function restoreAddress() {
  const shown = address();
  if (location.hash !== shown) history.replaceState(null, '', shown || location.pathname + location.search);
}

// Frame k of the loop's palettes (frame 0: the still picture's).
const paletteOf = (p, k) => (k === 0 ? p.palette : p.loop[k % p.loop.length]);

// The frame on the canvas: each index through the frame's palette.
function paint() {
  if (!picture) return;
  const { indices } = picture;
  const palette = paletteOf(picture, frame);
  const lut = new Uint32Array(palette.length);
  // ImageData's bytes are R, G, B, A: little-endian 0xAABBGGRR words.
  palette.forEach((rgb, i) => {
    lut[i] = (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
  });
  // The background shown transparent: black, of no alpha.
  if (picture.transparent >= 0) lut[picture.transparent] = 0;
  const image = picture.image;
  const pixels = new Uint32Array(image.data.buffer);
  for (let i = 0; i < indices.length; i++) pixels[i] = lut[indices[i]];
  $('canvas').getContext('2d').putImageData(image, 0, 0);
}

function tick() {
  requestAnimationFrame(tick);
  if (picture && !paused) {
    const frames = picture.loop.length;
    const k = ((Math.floor(((performance.now() - loopStart) * FPS) / 1000) % frames) + frames) % frames;
    if (k !== frame) {
      frame = k;
      paint();
    }
  }
}

function setPaused(value) {
  paused = value;
  $('pause').setAttribute('aria-pressed', String(paused));
  // Going on from the frame shown.
  loopStart = performance.now() - (frame * 1000) / FPS;
}

function hideWaiting() {
  clearTimeout(running?.waiting);
  $('waiting').hidden = true;
}

// Ends the drawing under way, if any; the screen and the address keep the
// picture they show.
function cancel() {
  if (!running) return;
  drawings++;
  hideWaiting();
  running.finish();
  running = null;
  stopWorker();
  restoreAddress();
  $('status').textContent = say('cancelled');
}

// Draws what the controls say: the table's values, the type, the seed
// field's seed (or one of its own) and the size. A drawing under way is
// cancelled: the last one asked for wins. On success the picture, its loop
// from frame 0 and its address (a new history entry unless the address
// asked for it); on failure the error box, and the screen and the address
// keep the picture they show.
async function draw({ fromAddress = false } = {}) {
  if (!kinds.length) return;
  const mine = ++drawings;
  if (running) {
    hideWaiting();
    running.finish();
    running = null;
    stopWorker();
  }
  const fail = (text) => {
    restoreAddress();
    showError(text);
  };
  const seedText = $('seed').value;
  const seed = seedText === '' ? randomSeed() : parseSeed(seedText);
  if (seed === null) return fail(message('seed', language, seedText));
  const sizeText = $('size').value;
  const size = parseSize(sizeText);
  if (!size) return fail(message('size', language, sizeText));
  const centreText = $('centre').value;
  let centre = null;
  if (centreText !== '') {
    const parsed = parseCentre(centreText);
    if (!parsed) return fail(message('centre', language, centreText));
    centre = centreIn(parsed, size.width, size.height);
    if (!centre) {
      const { width, height } = size;
      return fail(message('outside', language, centreText, width, height, width - 1, height - 1));
    }
  }
  const kindIndex = $('kind').selectedIndex;
  const shownKind = kind();
  const paletteText = $('palette').value;
  const background = $('background').value;
  const request = { type: 'draw', kind: kindIndex, values: values(), seed, ...size, centre };
  $('status').textContent = '';
  $('bar').value = 0;
  let finish;
  const done = new Promise((resolve) => (finish = resolve));
  running = { done, finish, waiting: setTimeout(() => ($('waiting').hidden = false), 100) };
  const colours = await ask({ type: 'colours', kind: kindIndex, palette: paletteText, background });
  const result = colours.ok ? await ask(request) : colours;
  // A later drawing, or a cancel, took over.
  if (mine !== drawings) return;
  hideWaiting();
  running = null;
  finish();
  if (!result.ok) return fail(translate(result.message, language));
  const canvas = $('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.style.aspectRatio = `${size.width} / ${size.height}`;
  const first = !picture;
  picture = {
    ...size,
    kindIndex,
    values: request.values,
    seed,
    centre: centreText,
    paletteText,
    background,
    indices: result.indices,
    palette: colours.shown,
    loop: colours.loop,
    transparent: colours.transparent,
    name: shownKind.name,
    image: new ImageData(size.width, size.height),
  };
  frame = 0;
  loopStart = performance.now();
  paint();
  const shown = address();
  if (fromAddress || first) history.replaceState(null, '', shown);
  else if (location.hash !== shown) history.pushState(null, '', shown);
  document.body.dataset.drawn = String(Number(document.body.dataset.drawn ?? 0) + 1);
}

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The file's name: the type, the seed and the size of what it shows.
const fileName = (p, extension) => `${p.name}-${p.seed}-${p.width}x${p.height}.${extension}`;

// Saves the frame on the screen, the one the loop shows or stands paused
// at. Pressed while a drawing runs, it saves that drawing once it is on the
// screen.
async function save() {
  if (running) await running.done;
  if (!picture) return;
  const shown = picture;
  const palette = paletteOf(shown, frame);
  if ($('format').value === 'png') {
    const bytes = await encodePng(shown.indices, palette, shown.width, shown.height, shown.transparent);
    download(bytes, fileName(shown, 'png'), 'image/png');
  } else {
    const { bytes } = await ask({ type: 'bmp', indices: shown.indices, palette, width: shown.width, height: shown.height });
    if (bytes) download(bytes, fileName(shown, 'bmp'), 'image/bmp');
  }
}

async function copyLink() {
  const href = location.href;
  $('fallback').hidden = true;
  $('status').textContent = '';
  try {
    await navigator.clipboard.writeText(href);
    $('status').textContent = say('copied');
  } catch {
    $('status').textContent = say('not-copied');
    $('address').value = href;
    $('fallback').hidden = false;
    $('address').focus();
    $('address').select();
  }
}

// What the address names goes into the controls, then is drawn; a type the
// core does not know is refused, and the screen keeps its picture.
function applyAddress() {
  const { values: texts, type, seed, size, centre, palette, background } = parseAddress(location.hash);
  if (type !== undefined) {
    const index = kinds.findIndex((k) => k.name === type);
    if (index < 0) {
      if (running) cancel();
      restoreAddress();
      showError(message('type', language, type, kinds.map((k) => k.name).join(', ')));
      return Promise.resolve();
    }
    if (index !== $('kind').selectedIndex) {
      $('kind').selectedIndex = index;
      setUpGrid();
    }
  } else if (location.hash && $('kind').selectedIndex !== 0) {
    $('kind').selectedIndex = 0;
    setUpGrid();
  }
  if (texts) {
    const inputs = $('grid-rows').querySelectorAll('input');
    inputs.forEach((input, row) => (input.value = texts[row] ?? ''));
  }
  if (seed !== undefined) $('seed').value = seed;
  if (size !== undefined) $('size').value = size;
  // An address without a centre radiates from the middle, in the type's
  // own colours.
  if (location.hash) {
    $('centre').value = centre ?? '';
    $('palette').value = palette ?? '';
    $('background').value = background ?? '';
  }
  return draw({ fromAddress: true });
}

// The screen's own size in device pixels.
function screenSize() {
  const ratio = devicePixelRatio || 1;
  return `${Math.round(screen.width * ratio)}x${Math.round(screen.height * ratio)}`;
}

function setFullscreenText() {
  setMarked($('fullscreen'), say(document.fullscreenElement ? 'fullscreen-exit' : 'fullscreen'));
}

// Full screen: the picture alone, drawn at the screen's resolution, its
// loop playing.
async function toggleFullscreen() {
  if (document.fullscreenElement) {
    await document.exitFullscreen();
    return;
  }
  try {
    await $('picture').requestFullscreen();
  } catch {
    return;
  }
  $('size').value = screenSize();
  if (!reducedMotion.matches) setPaused(false);
  draw();
}

// A click on the picture makes the pixel under it the centre, and draws.
function pickCentre(event) {
  if (!picture) return;
  const canvas = $('canvas');
  const box = canvas.getBoundingClientRect();
  // The picture within the canvas's box, kept to its aspect.
  const scale = Math.min(box.width / canvas.width, box.height / canvas.height);
  const left = box.left + (box.width - canvas.width * scale) / 2;
  const top = box.top + (box.height - canvas.height * scale) / 2;
  const x = Math.floor((event.clientX - left) / scale);
  const y = Math.floor((event.clientY - top) / scale);
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  $('size').value = `${picture.width}x${picture.height}`;
  $('centre').value = `${x},${y}`;
  draw();
}

function fillList(id, texts) {
  const list = $(id);
  list.replaceChildren();
  for (const text of texts) {
    const option = document.createElement('option');
    option.value = text;
    list.append(option);
  }
}

// The presets: sizes, the named palettes, and the backgrounds.
async function fillLists() {
  fillList('sizes', [...SIZES, screenSize()]);
  const { palettes, colours } = await ask({ type: 'themes' });
  fillList('palettes', palettes);
  fillList('backgrounds', ['transparent', ...colours.split(', ')]);
}

function applyLook(look) {
  const value = ['dark', 'light', 'classic'].includes(look) ? look : 'dark';
  document.documentElement.dataset.look = value;
  $('look').value = value;
}

function remembered(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function remember(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // A page without storage forgets.
  }
}

async function start() {
  startWorker();
  await fillLists();
  applyLook(remembered('look'));
  ({ kinds } = await ask({ type: 'kinds' }));
  for (const k of kinds) {
    const option = document.createElement('option');
    option.value = k.name;
    $('kind').append(option);
  }
  setUpGrid();
  applyLanguage(remembered('language') ?? preferredLanguage());
  setPaused(paused);
  $('kind').addEventListener('change', setUpGrid);
  $('controller').addEventListener('submit', (event) => {
    event.preventDefault();
    draw();
  });
  $('save').addEventListener('click', save);
  $('link').addEventListener('click', copyLink);
  $('pause').addEventListener('click', () => setPaused(!paused));
  $('cancel').addEventListener('click', cancel);
  $('canvas').addEventListener('click', pickCentre);
  $('fullscreen').addEventListener('click', toggleFullscreen);
  document.addEventListener('fullscreenchange', setFullscreenText);
  $('language').addEventListener('change', () => {
    remember('language', $('language').value);
    applyLanguage($('language').value);
  });
  $('look').addEventListener('change', () => {
    remember('look', $('look').value);
    applyLook($('look').value);
  });
  reducedMotion.addEventListener('change', () => reducedMotion.matches && setPaused(true));
  addEventListener('hashchange', applyAddress);
  // A canvas whose context the browser lost and gave back is empty.
  $('canvas').addEventListener('contextrestored', paint);
  requestAnimationFrame(tick);
  await applyAddress();
  document.body.dataset.ready = 'true';
}

if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
start();
