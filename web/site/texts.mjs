// The page's texts in its two languages, and its messages: the Japanese
// ones are the programs' own (the core words the drawing's), the English
// ones as the renderer says them in English. One table, so that a later
// catalogue can share it.

export const LANGUAGES = ['ja', 'en'];

// The language the browser prefers, of those the page speaks: Japanese
// where it comes before English, else English.
export function preferredLanguage(languages = navigator.languages ?? [navigator.language]) {
  for (const tag of languages) {
    const base = String(tag).toLowerCase().split('-')[0];
    if (LANGUAGES.includes(base)) return base;
  }
  return 'en';
}

// The controls' texts by element id (textContent, or the attribute after
// "@"). A "&X" marks the access key, shown underlined as the controller
// shows it.
export const TEXTS = {
  ja: {
    title: 'SORAMIKA-03',
    heading: 'わ～ぷ',
    tagline: '中心から光の筋が走る「わ～ぷ」の絵を、ブラウザの中で描きます。',
    'controller-title': 'こんとろーら',
    'grid-caption': '描画の設定(&P)',
    'size-label': '画面の大きさ(&W)',
    draw: '描画(&D)',
    'seed-label': '乱数の種(&E)',
    'seed@placeholder': '空なら毎回ちがう',
    save: '保存(&S)',
    'kind-label': '描画の種類(&V)',
    'format-label': '保存の形式(&F)',
    'seed-hint': '0 から 18446744073709551615 までの整数',
    'size-hint': '横x縦 (それぞれ 1 から 16384, 合わせて 268435456 画素まで)',
    'centre-label': '中心(&N)',
    'centre@placeholder': '真ん中',
    'centre-hint': 'X,Y (画素か 50%,50% のような百分率; 絵をクリックしても)',
    'palette-label': '色(&O)',
    'palette-hint': '名前か色を "," で区切って (#ff8000,#0080ff)',
    'background-label': '背景(&B)',
    'background-hint': 'transparent (透明), #rrggbb か色の名前',
    link: 'リンクをコピー(&L)',
    'pause-text': '一時停止(&A)',
    fullscreen: '全画面(&G)',
    'fullscreen-exit': '全画面を終える',
    'screen-size': 'この画面',
    'look-label': '見た目',
    'look-dark': '暗い',
    'look-light': '明るい',
    'look-classic': 'ダイアログ',
    'language-label': '言語',
    'waiting-title': '待ってね',
    cancel: '中止(&C)',
    'picture@aria-label': '絵',
    'canvas@aria-label': 'わ～ぷの絵',
    copied: 'リンクをコピーしました.',
    'not-copied': 'コピーできませんでした.',
    'fallback-label': 'このアドレスをコピーしてください',
    cancelled: '描画を中止しました.',
  },
  en: {
    title: 'SORAMIKA-03',
    heading: 'Warp',
    tagline: 'Draws a “warp”: streaks of light rushing out from the centre, right here in your browser.',
    'controller-title': 'Controller',
    'grid-caption': '&Parameters',
    'size-label': 'Picture size (&W)',
    draw: '&Draw',
    'seed-label': 'Random s&eed',
    'seed@placeholder': 'empty: a new one each time',
    save: '&Save',
    'kind-label': 'Drawing type (&V)',
    'format-label': 'File &format',
    'seed-hint': 'a whole number from 0 to 18446744073709551615',
    'size-hint': 'WIDTHxHEIGHT, each 1 to 16384 and 268435456 pixels at most',
    'centre-label': 'Ce&ntre',
    'centre@placeholder': 'the middle',
    'centre-hint': 'X,Y in pixels or percent, as 50%,50% (or click the picture)',
    'palette-label': 'C&olours',
    'palette-hint': 'a palette\'s name, or colours separated by "," (#ff8000,#0080ff)',
    'background-label': '&Background',
    'background-hint': 'transparent, #rrggbb or a colour\'s name',
    link: 'Copy &link',
    'pause-text': 'P&ause',
    fullscreen: 'Full screen (&G)',
    'fullscreen-exit': 'Leave full screen',
    'screen-size': 'this screen',
    'look-label': 'Look',
    'look-dark': 'Dark',
    'look-light': 'Light',
    'look-classic': 'Dialog',
    'language-label': 'Language',
    'waiting-title': 'Drawing…',
    cancel: '&Cancel',
    'picture@aria-label': 'Picture',
    'canvas@aria-label': 'The warp picture',
    copied: 'The link was copied.',
    'not-copied': 'The link could not be copied.',
    'fallback-label': 'Copy this address',
    cancelled: 'The drawing was cancelled.',
  },
};

// The drawing types' names and row labels in English, by the programs' own
// texts; one missing here is shown as the programs write it.
const ENGLISH_NAMES = {
  'わ～ぷ': 'Warp',
  'f:線の太さ(min)': 'f:line width (min)',
  'i:線の太さ(rnd)': 'i:line width (rnd)',
  'f:隙間の太さ(min)': 'f:gap width (min)',
  'i:隙間の太さ(rnd)': 'i:gap width (rnd)',
  'f:ワープ速度': 'f:warp speed',
};

export function nameIn(language, text) {
  return language === 'en' ? (ENGLISH_NAMES[text] ?? text) : text;
}

// The messages: Japanese as the programs show them, English as the renderer
// writes them. %s is a text as typed, %L a row's label.
const MESSAGES = [
  { ja: "'%s' は浮動小数点数ではありません", en: "'%s' is not a valid floating point value" },
  { ja: "'%s' は整数ではありません", en: "'%s' is not a valid integer value" },
  { ja: '%L は 0 以上にしてください', en: '%L must be 0 or more' },
  { ja: '%L は -1e300 から 1e300 までにしてください', en: '%L must be from -1e300 to 1e300' },
  { ja: '%L と %L の和は 0 より大きくしてください', en: 'the sum of %L and %L must be greater than 0' },
  { ja: '%L は 1 より大きいか -1 より小さくしてください', en: '%L must be greater than 1 or less than -1' },
  {
    ja: 'この設定では描画に時間がかかりすぎます（%L と %L の和か、%L の絶対値を大きくしてください）',
    en: 'these values take too long to draw (make the sum of %L and %L, or the absolute value of %L, larger)',
  },
  {
    ja: '%L の絶対値が大きすぎます（リングが座標の範囲を超えます）',
    en: 'the absolute value of %L is too large (the rings would leave the range of coordinates)',
  },
  { ja: 'メモリが足りません', en: 'out of memory' },
  {
    id: 'seed',
    ja: "'%s' は乱数の種ではありません (0 から 18446744073709551615 までの整数)",
    en: "--seed takes an unsigned 64-bit decimal number, not '%s'",
  },
  {
    id: 'size',
    ja: "'%s' は画面の大きさではありません (横x縦, それぞれ 1 から 16384, 合わせて 268435456 画素まで)",
    en: "--size takes WIDTHxHEIGHT, each 1 to 16384 and 268435456 pixels at most, not '%s'",
  },
  {
    id: 'centre',
    ja: "'%s' は中心ではありません (X,Y, それぞれ画素か辺の百分率で, 50%,50% のように)",
    en: "--centre takes X,Y, each in pixels or in percent of the side (50%,50%), not '%s'",
  },
  {
    id: 'outside',
    ja: "'%s' は %sx%s の絵の外です (X は 0 から %s, Y は 0 から %s)",
    en: "--centre lies outside the %sx%s picture: X is 0 to %s, Y 0 to %s, not '%s'",
  },
  { id: 'type', ja: "'%s' という描画の種類はありません (%s)", en: "--type takes %s, not '%s'" },
];

// A "." after a message whose last character's first byte is above that of
// ".", as the error box shows the programs' messages.
function shown(text) {
  const last = [...text].pop();
  return last !== undefined && (last.codePointAt(0) >= 0x80 || last > '.') ? `${text}.` : text;
}

function fill(template, values, language) {
  let at = 0;
  return template.replace(/%[sL]/g, (mark) => {
    const value = values[at++] ?? '';
    return mark === '%L' ? nameIn(language, value) : value;
  });
}

// The message id with its %s texts in language, as the error box shows it.
// The text as typed comes first in Japanese and last in English.
export function message(id, language, ...values) {
  const entry = MESSAGES.find((m) => m.id === id);
  const ordered = ['type', 'outside'].includes(id) && language === 'en' ? [...values.slice(1), values[0]] : values;
  const text = fill(entry[language], ordered, language);
  return language === 'ja' ? shown(text) : text;
}

// The renderer's own refusals of the colours, which it writes in English,
// and the same in Japanese; %s in the same order.
const ENGLISH_MESSAGES = [
  {
    en: "--palette takes %s or colours separated by ',', not '%s'",
    ja: "色は %s か ',' で区切った色にしてください ('%s' ではなく)",
  },
  {
    en: "--palette: '%s' is no colour (#rgb, #rrggbb, rgb(r,g,b) or one of the 148 CSS names)",
    ja: "'%s' は色ではありません (#rgb, #rrggbb, rgb(r,g,b) か CSS の 148 の色の名前)",
  },
  { en: '--palette takes %s colours, not %s', ja: '色の数は %s にしてください (%s ではなく)' },
  {
    en: "--background takes transparent or a colour (#rgb, #rrggbb, rgb(r,g,b) or one of the 148 CSS names), not '%s'",
    ja: "背景は transparent か色 (#rgb, #rrggbb, rgb(r,g,b) か CSS の 148 の色の名前) にしてください ('%s' ではなく)",
  },
];

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const patternOf = (template, end = '') => new RegExp(`^${escape(template).replace(/%[sL]/g, '(.*)')}${end}$`, 's');
const PATTERNS = MESSAGES.filter((m) => !m.id).map((m) => ({ ...m, pattern: patternOf(m.ja, '[.]?') }));
const ENGLISH_PATTERNS = ENGLISH_MESSAGES.map((m) => ({ ...m, pattern: patternOf(m.en) }));

// A message of the core in language: the programs' Japanese ones in
// English, the renderer's English ones in Japanese; one this table does not
// know stays as the core wrote it.
export function translate(text, language) {
  if (language === 'ja') {
    for (const { pattern, ja } of ENGLISH_PATTERNS) {
      const found = pattern.exec(text);
      if (found) return shown(fill(ja, found.slice(1), language));
    }
    return text;
  }
  for (const { pattern, ja, en } of PATTERNS) {
    const found = pattern.exec(text);
    if (!found) continue;
    // The %L of the Japanese text, in their order, fill those of the English.
    const marks = ja.match(/%[sL]/g);
    const values = found.slice(1);
    const labels = values.filter((_, i) => marks[i] === '%L');
    const texts = values.filter((_, i) => marks[i] === '%s');
    let l = 0;
    let s = 0;
    return en.replace(/%[sL]/g, (mark) => (mark === '%L' ? nameIn(language, labels[l++]) : texts[s++]));
  }
  return text;
}
