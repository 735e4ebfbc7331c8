// What the page's parts share: the element of an id, offered downloads, console text as
// shown, failures in a status line, pictures on a canvas, and the actions that a script
// driving the page waits for.
import { t } from './i18n.js';

export const $ = (id) => document.getElementById(id);

const downloads = new Map();

// A link that offers `data` as the file `name`; the previous object URL of the link is freed.
export function offer(link, name, data) {
  if (downloads.has(link)) URL.revokeObjectURL(downloads.get(link));
  const url = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
  downloads.set(link, url);
  link.href = url;
  link.download = name;
  link.textContent = t('Download {name}', { name });
  link.hidden = false;
}

export function withdraw(link) {
  if (downloads.has(link)) URL.revokeObjectURL(downloads.get(link));
  downloads.delete(link);
  link.removeAttribute('href');
  link.hidden = true;
}

// Fills a table's body with one row per [name, bytes]: the name and the size.
export function listFiles(table, entries) {
  table.tBodies[0].replaceChildren(...entries.map(([name, data]) => {
    const row = document.createElement('tr');
    for (const value of [name, data.length]) {
      const cell = document.createElement('td');
      cell.textContent = value;
      row.append(cell);
    }
    return row;
  }));
}

// Console text as shown: control characters (an ESC of a name, say) as \xNN, so that the
// text shows what the bytes hold; line feeds and tabs stay.
const controls = /[\u0000-\u0008\u000b-\u001f\u007f-\u009f]/g;
export const legible = (text) => text.replace(controls, (c) => `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`);

// Shows `error` (an exception of a call that did not run) in a status line.
export function showFailure(status, what, error) {
  status.textContent = `${what}: ${error?.message ?? error}`;
  status.className = 'error';
}


// Draws an RGBA picture at its own size; CSS scales the canvas without smoothing.
export function paint(canvas, image, scale) {
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.style.width = `${image.width * scale}px`;
  canvas.style.height = `${image.height * scale}px`;
  canvas.getContext('2d').putImageData(new ImageData(image.rgba, image.width, image.height), 0, 0);
}

// Every action marks the page busy while it runs and counts itself when done (data-runs on
// the body), so that a script driving the page knows when to look.
let runs = 0;
let running = 0;
export const action = (fn) => async (event) => {
  running += 1;
  document.body.dataset.busy = 'true';
  try {
    await fn(event);
  } finally {
    // Busy until the last of the actions that overlap has finished.
    running -= 1;
    if (running === 0) delete document.body.dataset.busy;
    document.body.dataset.runs = String(++runs);
  }
};

export const reasonOf = (error) => error?.name || String(error);
