// The page: the controller's table, Draw and Save, the waiting window's
// progress bar, the error box, and the picture with its colours travelling
// outward. The core draws in a worker (worker.mjs); the address is the
// picture (address.mjs).
import { SIZES, formatAddress, parseAddress, parseSeed, parseSize, randomSeed } from './address.mjs';
import { encodePng } from './png.mjs';

const $ = (id) => document.getElementById(id);
const worker = new Worker(new URL('./worker.mjs', import.meta.url), { type: 'module' });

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
let drawing = false;

function ask(message, transfer = []) {
  const id = ++requests;
  return new Promise((resolve) => {
    pending.set(id, resolve);
    worker.postMessage({ ...message, id }, transfer);
  });
}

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

function showError(message) {
  $('error-message').textContent = message;
  const box = $('error');
  if (!box.open) box.showModal();
  $('error-ok').focus();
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
    name.textContent = label;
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

function address() {
  return picture
    ? formatAddress({ values: picture.values, seed: picture.seed, size: `${picture.width}x${picture.height}` })
    : '';
}

// Frame k of the loop onto the canvas: each index through the k-th palette.
function paint() {
  if (!picture) return;
  const { width, height, indices } = picture;
  const palette = picture.loop[frame % picture.loop.length];
  const lut = new Uint32Array(palette.length);
  // ImageData's bytes are R, G, B, A: little-endian 0xAABBGGRR words.
  palette.forEach((rgb, i) => {
    lut[i] = (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
  });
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

// Draws the table's values with the seed field's seed (or one of its own)
// at the chosen size; on success the picture, its loop from frame 0 and the
// address, else the error box and the picture as it was.
async function draw() {
  if (drawing || !kinds.length) return;
  const seedText = $('seed').value;
  const seed = seedText === '' ? randomSeed() : parseSeed(seedText);
  if (seed === null) {
    showError(`'${seedText}' は乱数の種ではありません (0 から 18446744073709551615 までの整数).`);
    return;
  }
  const size = parseSize($('size').value);
  const request = { type: 'draw', kind: $('kind').selectedIndex, values: values(), seed, ...size };
  drawing = true;
  $('bar').value = 0;
  const waiting = setTimeout(() => ($('waiting').hidden = false), 100);
  let result;
  try {
    result = await ask(request);
  } finally {
    clearTimeout(waiting);
    $('waiting').hidden = true;
    drawing = false;
  }
  if (!result.ok) {
    showError(result.message);
    return;
  }
  const canvas = $('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  picture = {
    ...size,
    values: request.values,
    seed,
    indices: result.indices,
    palette: kind().palette,
    loop: kind().loop,
    name: kind().name,
    image: new ImageData(size.width, size.height),
  };
  frame = 0;
  loopStart = performance.now();
  paint();
  history.replaceState(null, '', address());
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

// Saves the picture on the screen. The worker's BMP is its last picture
// drawn: a drawing still running when 保存 is pressed is on the screen by
// the time its BMP comes back.
async function save() {
  if (!picture) return;
  if ($('format').value === 'png') {
    const shown = picture;
    const bytes = await encodePng(shown.indices, shown.palette, shown.width, shown.height);
    download(bytes, fileName(shown, 'png'), 'image/png');
  } else {
    const { bytes } = await ask({ type: 'bmp' });
    if (bytes) download(bytes, fileName(picture, 'bmp'), 'image/bmp');
  }
}

async function copyLink() {
  const href = location.href;
  $('fallback').hidden = true;
  $('status').textContent = '';
  try {
    await navigator.clipboard.writeText(href);
    $('status').textContent = 'リンクをコピーしました.';
  } catch {
    $('status').textContent = 'コピーできませんでした.';
    $('address').value = href;
    $('fallback').hidden = false;
    $('address').focus();
    $('address').select();
  }
}

// What the address names goes into the controls, then is drawn.
function applyAddress() {
  const { values: texts, seed, size } = parseAddress(location.hash);
  if (texts) {
    const inputs = $('grid-rows').querySelectorAll('input');
    inputs.forEach((input, row) => (input.value = texts[row] ?? ''));
  }
  if (seed !== undefined) $('seed').value = seed;
  if (size !== undefined && parseSize(size)) $('size').value = size;
  return draw();
}

async function start() {
  for (const size of SIZES) {
    const option = document.createElement('option');
    option.value = size;
    option.textContent = size.replace('x', ' x ');
    $('size').append(option);
  }
  ({ kinds } = await ask({ type: 'kinds' }));
  for (const k of kinds) {
    const option = document.createElement('option');
    option.value = k.name;
    option.textContent = k.title;
    $('kind').append(option);
  }
  setUpGrid();
  setPaused(paused);
  $('kind').addEventListener('change', setUpGrid);
  $('controller').addEventListener('submit', (event) => {
    event.preventDefault();
    draw();
  });
  $('save').addEventListener('click', save);
  $('link').addEventListener('click', copyLink);
  $('pause').addEventListener('click', () => setPaused(!paused));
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
