// What the page's parts share: the element of an id, offered downloads, console text as
// shown, failures in a status line, pictures on a canvas, and the actions that a script
// driving the page waits for.
import { live } from './i18n.js';

export const $ = (id) => document.getElementById(id);

const downloads = new Map();

// A link that offers `data` as the file `name`; the previous object URL of the link is freed.
export function offer(link, name, data) {
  if (downloads.has(link)) URL.revokeObjectURL(downloads.get(link));
  const url = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
  downloads.set(link, url);
  link.href = url;
  link.download = name;
  link.replaceChildren(live('Download {name}', { name }));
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

// Shows `error` (an exception of a call that did not run, or a message()) in a status line
// after `what` (a message()).
export function showFailure(status, what, error) {
  const detail = typeof error?.english === 'string' ? live(error) : String(error?.message ?? error);
  status.replaceChildren(live(what), ': ', detail);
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

// Draws each character's first step over the screen view on `canvas` (transparent, a
// multiple of the screen's 640 x 400): an arrow from the middle of the character by its
// (VelocityX, VelocityY), as many times as long as the canvas's data-scale says (its caption
// says the same), a dashed box around the first steps its
// masks allow (a dot for each, when they are few) and its MoveTimer beside the arrow's tip.
// Each in the colour of the character's outline in `screen` (the screen view's RGBA).
// The code font of the style sheet, read once.
let stepFont = null;

export function drawFirstSteps(canvas, steps, screen) {
  const g = canvas.getContext('2d');
  const s = canvas.width / 640;
  const stepScale = Number(canvas.dataset.scale);
  g.clearRect(0, 0, canvas.width, canvas.height);
  g.lineCap = 'round';
  g.lineJoin = 'round';
  for (const c of steps) {
    const ox = Math.min(Math.max(c.x - 1, 0), screen.width - 1);
    const oy = Math.min(Math.max(c.y - 1, 0), screen.height - 1);
    const at = 4 * (oy * screen.width + ox);
    const colour = `rgb(${screen.rgba[at]}, ${screen.rgba[at + 1]}, ${screen.rgba[at + 2]})`;
    const cx = (c.x + c.width / 2) * s;
    const cy = (c.y + c.height / 2) * s;
    const to = (vx, vy) => [cx + vx * stepScale * s, cy + vy * stepScale * s];
    const [x0, y0] = to(c.stepsX[0], c.stepsY[0]);
    const [x1, y1] = to(c.stepsX.at(-1), c.stepsY.at(-1));
    const [tx, ty] = to(c.velocityX, c.velocityY);
    // A dark edge under each stroke keeps it visible on any pattern.
    for (const [style, width] of [['rgba(0, 0, 0, 0.75)', 4.5 * s], [colour, 2 * s]]) {
      g.strokeStyle = style;
      g.fillStyle = style;
      g.lineWidth = width;
      g.setLineDash([4 * s, 3 * s]);
      g.strokeRect(x0, y0, x1 - x0, y1 - y0);
      g.setLineDash([]);
      if (c.stepsX.length * c.stepsY.length <= 256) {
        g.beginPath();
        for (const vx of c.stepsX) {
          for (const vy of c.stepsY) {
            const [px, py] = to(vx, vy);
            g.moveTo(px + width / 1.5, py);
            g.arc(px, py, width / 1.5, 0, 2 * Math.PI);
          }
        }
        g.fill();
      }
      const length = Math.hypot(tx - cx, ty - cy);
      g.beginPath();
      g.moveTo(cx, cy);
      g.lineTo(tx, ty);
      if (length > 0) {
        const ux = (tx - cx) / length;
        const uy = (ty - cy) / length;
        const head = Math.min(6 * s, length);
        g.moveTo(tx - head * (ux - uy / 2), ty - head * (uy + ux / 2));
        g.lineTo(tx, ty);
        g.lineTo(tx - head * (ux + uy / 2), ty - head * (uy - ux / 2));
      }
      g.stroke();
    }
    stepFont ??= getComputedStyle(document.documentElement).getPropertyValue('--mono');
    g.font = `bold ${11 * s}px ${stepFont}`;
    g.lineWidth = 3 * s;
    g.strokeStyle = 'rgba(0, 0, 0, 0.8)';
    g.fillStyle = colour;
    const label = String(c.moveTimer);
    g.strokeText(label, tx + 3 * s, ty - 3 * s);
    g.fillText(label, tx + 3 * s, ty - 3 * s);
  }
}
