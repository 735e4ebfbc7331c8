// The page in English or Japanese. The English of a text is its id: scripts write t('...')
// and index.html marks its texts with data-i18n (the element's first text) and
// data-i18n-attr="title,placeholder" (those attributes); catalogue.js, built from the same
// po/*.po files as zrktool's table, holds the translations. "{name}" in a text stands for a
// value: t('unpacked into {count} files', { count: 3 }).
export const languages = ['en', 'ja'];
const storageKey = 'zrkmake-language';
let current = 'en';
const listeners = new Set();

// The translations, loaded when a language other than English is first chosen: a page in
// English never waits for them.
const catalogues = {};
let loading = null;
function loadCatalogue(lang) {
  if (lang === 'en' || catalogues[lang]) return null;
  loading ??= import('./catalogue.js').then((m) => Object.assign(catalogues, m.catalogues)).finally(() => { loading = null; });
  return loading;
}

// The language a visitor gets: the one kept from the switch, else the first of the
// browser's languages (['ja-JP', 'en-US'], say) that the page has, else English.
export function chooseLanguage(kept, browserLanguages = []) {
  if (languages.includes(kept)) return kept;
  for (const tag of browserLanguages) {
    const primary = String(tag).toLowerCase().split(/[-_]/)[0];
    if (languages.includes(primary)) return primary;
  }
  return 'en';
}

export function language() { return current; }

// `english` in the current language, its placeholders filled from `values`.
export function t(english, values = {}) {
  const text = (current === 'en' ? undefined : catalogues[current]?.[english]) ?? english;
  return text.replace(/\{([a-z_0-9]+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}

// Blanks as the catalogue has them: each run one space, none at the ends.
const collapse = (s) => s.replace(/\s+/g, ' ').trim();

// The element's first text of its own, where data-i18n translates it.
function ownText(element) {
  for (const node of element.childNodes) {
    if (node.nodeType === 3 && node.nodeValue.trim() !== '') return node;
  }
  return null;
}

// Texts that scripts put into the page, kept with their English so that they follow a change
// of language where they stand: the Text nodes of live() and the attributes of liveAttr().
const liveTexts = new WeakMap();
const liveAttrs = new WeakMap();

// A text to show later or again: `english` with `values`, in the language of the moment it
// is shown (String(message)). A value may be a message too, or a function that gives one.
export function message(english, values = {}) {
  return {
    english,
    values,
    toString() {
      const now = {};
      for (const [name, value] of Object.entries(values)) now[name] = typeof value === 'function' ? value() : value;
      return t(english, now);
    },
  };
}

const asMessage = (text, values) => (typeof text === 'string' ? message(text, values) : text);

// A Text node of `text` (an English text with `values`, or a message()) that a change of
// language redraws.
export function live(text, values) {
  const shown = asMessage(text, values);
  const node = document.createTextNode(String(shown));
  liveTexts.set(node, shown);
  return node;
}

// Sets the attribute `name` of `element` to `text` (as live() takes it), redrawn on a change
// of language.
export function liveAttr(element, name, text, values) {
  const shown = asMessage(text, values);
  if (!liveAttrs.has(element)) liveAttrs.set(element, new Map());
  liveAttrs.get(element).set(name, shown);
  element.setAttribute(name, String(shown));
}

// Draws the live texts under `root` again in the current language.
function redrawLive(root) {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const shown = liveTexts.get(node);
    if (shown) node.nodeValue = String(shown);
  }
  for (const element of root.querySelectorAll('*')) {
    for (const [name, shown] of liveAttrs.get(element) ?? []) element.setAttribute(name, String(shown));
  }
}

// Translates every marked text under `root`, keeping the English for the next change.
export function translatePage(root = document) {
  for (const element of root.querySelectorAll('[data-i18n]')) {
    const node = ownText(element);
    if (!node) continue;
    const now = collapse(node.nodeValue);
    element.dataset.i18nEnglish ??= now;
    // A text that a script has since replaced (a file's name, say) stays.
    if (now !== element.dataset.i18nEnglish && now !== element.dataset.i18nShown) continue;
    const lead = /^\s*/.exec(node.nodeValue)[0];
    const tail = /\s*$/.exec(node.nodeValue)[0];
    element.dataset.i18nShown = t(element.dataset.i18nEnglish);
    node.nodeValue = lead + element.dataset.i18nShown + tail;
  }
  for (const element of root.querySelectorAll('[data-i18n-attr]')) {
    const kept = JSON.parse(element.dataset.i18nAttrEnglish ?? '{}');
    for (const name of element.dataset.i18nAttr.split(',')) {
      kept[name] ??= collapse(element.getAttribute(name) ?? '');
      element.setAttribute(name, t(kept[name]));
    }
    element.dataset.i18nAttrEnglish = JSON.stringify(kept);
  }
}

// Calls `listener(language)` after every change of language.
export function onLanguageChange(listener) { listeners.add(listener); }

function storage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;  // storage refused (a sandboxed frame, a private window)
  }
}

// Sets the language, keeps it for the next visit when `keep`, and redraws the marked texts,
// once its catalogue is there (at once for English or a language loaded before); of calls
// that overlap, the last one wins.
let asked = 0;
export async function setLanguage(lang, { keep = true } = {}) {
  const next = languages.includes(lang) ? lang : 'en';
  const ask = ++asked;
  const pending = loadCatalogue(next);
  if (pending) await pending;
  if (ask !== asked) return;
  current = next;
  if (keep) {
    try {
      storage()?.setItem(storageKey, current);
    } catch {
      // Not kept: the page still changes.
    }
  }
  if (globalThis.document) {
    document.documentElement.lang = current;
    translatePage(document);
    redrawLive(document);
  }
  for (const listener of listeners) listener(current);
}

// The language at the page's start, and the switch (a <select> of the languages) kept in step;
// done when the page's texts are in that language.
export async function startLanguage(select) {
  let kept = null;
  try {
    kept = storage()?.getItem(storageKey) ?? null;
  } catch {
    kept = null;
  }
  const first = chooseLanguage(kept, globalThis.navigator?.languages ?? []);
  if (select) {
    select.value = first;
    // A catalogue that cannot be loaded leaves the page, and so the switch, as they were.
    select.addEventListener('change', () => setLanguage(select.value).catch((error) => {
      select.value = current;
      console.warn(`zrkmake: the page stays in ${current} (${error?.message ?? error})`);
    }));
  }
  await setLanguage(first, { keep: false });
}
