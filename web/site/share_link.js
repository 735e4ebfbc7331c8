// A project in a link: the set packed, deflated and written as base64url into the URL
// fragment ("#p=..."), which no browser sends to a server. The images go with the script
// when the whole packed set deflates to under `shareLimit` bytes; otherwise the link holds
// the script and the names of the files left out.
//
// Packed layout (before deflating): byte 1 (the layout's number), a 32-bit little-endian
// length, that many bytes of UTF-8 JSON { script, seed, files: [[path, size], ...],
// missing: [path, ...] }, then the files' bytes one after another in the order listed.
import { Inflate, deflateSync, strFromU8, strToU8 } from './vendor/fflate/browser.js';
import { t } from './i18n.js';
import { maxRequestBytes } from './zrkmake.js';
import { isScriptPath, pathProblem } from './project.js';

export const shareLimit = 16 * 1024;
// The longest fragment a link is made with, in characters. Chromium opens addresses of up to
// 2 MB, but an address that long is cut or refused on its way through mail, chats and other
// browsers; 32 KiB goes through where links are pasted.
export const linkLimit = 32 * 1024;
const layout = 1;
const prefix = '#p=';

function pack(files, { script, seed, missing }) {
  const head = strToU8(JSON.stringify({ script, seed, files: files.map((f) => [f.path, f.data.length]), missing }));
  const out = new Uint8Array(5 + head.length + files.reduce((n, f) => n + f.data.length, 0));
  const view = new DataView(out.buffer);
  out[0] = layout;
  view.setUint32(1, head.length, true);
  out.set(head, 5);
  let at = 5 + head.length;
  for (const f of files) {
    out.set(f.data, at);
    at += f.data.length;
  }
  return out;
}

function toBase64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error(t('the link\'s project is not base64url text'));
  const binary = atob(text.replaceAll('-', '+').replaceAll('_', '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// { fragment, missing }: the fragment of the link and the paths it leaves out.
export function shareLink(project) {
  const script = project.scriptPath;
  if (script === null) throw new Error(t('the set has no script (.zrc) to put in a link'));
  const seed = project.seed;
  const whole = deflateSync(pack(project.files, { script, seed, missing: [] }), { level: 9 });
  if (whole.length < shareLimit) return { fragment: prefix + toBase64url(whole), missing: [] };
  const missing = project.files.filter((f) => f.path !== script).map((f) => f.path);
  const alone = deflateSync(pack([project.file(script)], { script, seed, missing }), { level: 9 });
  const fragment = prefix + toBase64url(alone);
  if (fragment.length > linkLimit) {
    throw new RangeError(t('the link would be {length} characters long, more than the {limit} a link is made with: share the project zip instead', { length: fragment.length, limit: linkLimit }));
  }
  return { fragment, missing };
}

// '#p=...' for `project`.
export const shareFragment = (project) => shareLink(project).fragment;

// The inflated bytes of `data`, stopping once they pass what one compile can take.
function inflated(data) {
  const chunks = [];
  let total = 0;
  const inflater = new Inflate((chunk) => {
    total += chunk.length;
    if (total > maxRequestBytes) throw new RangeError(t('the link\'s project comes to more than {bytes} bytes', { bytes: maxRequestBytes }));
    chunks.push(chunk);
  });
  try {
    inflater.push(data, true);
  } catch (error) {
    if (error instanceof RangeError) throw new Error(error.message);
    throw new Error(t('the link\'s project data are damaged'));
  }
  const out = new Uint8Array(total);
  chunks.reduce((at, c) => (out.set(c, at), at + c.length), 0);
  return out;
}

const damaged = () => new Error(t('the link\'s project data are damaged'));

// The project in a link's fragment ('#p=...' or 'p=...'): { files, scriptPath, seed,
// missing }; a bad fragment throws an Error that says what is wrong with it.
export function readShareFragment(hash) {
  const text = String(hash ?? '');
  const body = text.startsWith(prefix) ? text.slice(prefix.length) : text.startsWith('p=') ? text.slice(2) : null;
  if (body === null || body === '') throw new Error(t('the link holds no project (#p=...)'));
  const bytes = inflated(fromBase64url(body));
  if (bytes.length < 5) throw damaged();
  if (bytes[0] !== layout) throw new Error(t('the link\'s project is of layout {layout}, which this page does not read', { layout: bytes[0] }));
  const headLength = new DataView(bytes.buffer, bytes.byteOffset).getUint32(1, true);
  if (headLength > bytes.length - 5) throw damaged();
  let head;
  try {
    head = JSON.parse(strFromU8(bytes.subarray(5, 5 + headLength)));
  } catch {
    throw damaged();
  }
  const { script, seed, files, missing } = head ?? {};
  const listed = Array.isArray(files) && files.every((f) => Array.isArray(f) && typeof f[0] === 'string' && Number.isSafeInteger(f[1]) && f[1] >= 0);
  if (!listed || !Array.isArray(missing) || !missing.every((m) => typeof m === 'string') || typeof seed !== 'string' || !/^[0-9]+$/.test(seed)) {
    throw damaged();
  }
  let at = 5 + headLength;
  const out = [];
  for (const [path, size] of files) {
    const problem = pathProblem(path);
    if (problem) throw new Error(t('the link holds {path}: {problem}', { path, problem }));
    if (size > bytes.length - at) throw damaged();
    out.push({ path, data: bytes.slice(at, at + size) });
    at += size;
  }
  if (at !== bytes.length) throw damaged();
  if (!isScriptPath(String(script)) || !out.some((f) => f.path === script)) throw damaged();
  return { files: out, scriptPath: script, seed, missing };
}
